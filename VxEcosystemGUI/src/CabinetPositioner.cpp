#include <VxEcosystemGUI/CabinetPositioner.h>

#include <VxGUI/ImageCache.h>
#include <VxGUI/ImageLoader.h>

#include <VxModel/ParameterEditor.h>

#include <VxEcosystem/CabinetLibrary.h>

#include <VxCommon/Logger.h>
#include <VxCommon/URILoader.h>

namespace ecosystemgui
{
CabinetPositioner::CabinetPositioner (const CabinetHandler& handler, const ecosystem::Cabinet& cabinet, CabinetSide side)
    : cabinet_ (&cabinet), side_ (side), handler_ (handler)
{
    const auto heightInCm = cabinet.heightInCm.get();
    const auto heightInPx = cabinet.heightInPx.get();
    if (heightInCm <= 0 || heightInPx <= 0)
    {
        common::Logger::instance().log (common::Logger::Error, "CabinetPositioner: cabinet '" + cabinet.name.get()
                                                                   + "' has no usable height (heightInCm " + juce::String (heightInCm)
                                                                   + ", heightInPx " + juce::String (heightInPx) + ")");
        return;
    }
    scale_ = juce::jmin (maximumScale, 4.0 * (double) heightInCm / (double) heightInPx);
}

juce::Point<float> CabinetPositioner::getMicrophonePosition() const
{
    return side_ == front ? cabinet_->micPosition.get() : cabinet_->micBackPosition.get();
}

int CabinetPositioner::scaled (double value) const
{
    return model::editing::roundHalfEven (value * scale_);
}

const juce::Image& CabinetPositioner::getImage()
{
    if (! image_.has_value())
    {
        if (hasUsableScale())
        {
            const auto kind = side_ == front ? ecosystem::Cabinet::Front : ecosystem::Cabinet::Back;
            image_ = loadImage (handler_.getCabinetImage (*cabinet_, kind), kind);
        }
        else
            image_ = juce::Image();
    }
    return *image_;
}

int CabinetPositioner::getLeftBorder()
{
    if (! leftBorder_.has_value())
    {
        leftBorder_ = 0;
        const auto& image = getImage();
        const auto microphone = getMicrophonePosition();
        const auto mx = (int) microphone.x;
        const auto my = (int) microphone.y;
        // The microphone point comes from the catalogue: it is checked against the picture
        // before any pixel is read.
        if (image.isValid() && my >= 0 && my < image.getHeight())
        {
            const auto end = juce::jmin (mx, image.getWidth());
            for (int x = 0; x < end; ++x)
            {
                if (image.getPixelAt (x, my).getAlpha() > 0x1E)
                {
                    leftBorder_ = x;
                    break;
                }
            }
        }
    }
    return *leftBorder_;
}

juce::Image CabinetPositioner::loadImage (const common::URIInfo& uri, ecosystem::Cabinet::Image kind)
{
    const auto key = uri.getURI();
    auto& cache = gui::CabinetImageCache::getInstance();
    const auto& cached = cache.getImage (key);
    if (cached.isValid())
        return cached;

    // A picture that cannot be read shows as the built-in one of its kind, so the cabinet is
    // seen and takes the mouse. The stand-in is cached under its own address only: the
    // picture is read again next time, and a mended or downloaded-again file shows then. The
    // library, which decodes none of its pictures, is told, and fetches the picture again at
    // its next update with the store. An empty address names no picture to stand in for.
    const auto orDefault = [&key, kind]
    {
        const common::URIInfo fallback (ecosystem::DefaultCabinetURIProvider::getDefaultImageURI (kind));
        if (key.isEmpty() || fallback.getURI() == key)
            return juce::Image();
        ecosystem::DefaultCabinetURIProvider::pictureDidNotDecode (key);
        return loadImage (fallback, kind);
    };

    common::URILoader loader (uri);
    loader.setMaxContentBytes (gui::ImageLoader::maxURIBytes);
    if (! loader.open())
        return orDefault();
    const auto& bytes = loader.loadAll();
    if (bytes.getSize() == 0)
        return orDefault();

    auto image = gui::ImageLoader::decode (bytes);
    if (! image.isValid())
    {
        common::Logger::instance().log (common::Logger::Error, "loadImage@29: Invalid image:" + key);
        return orDefault();
    }
    cache.addImage (key, image);
    return image;
}
} // namespace ecosystemgui
