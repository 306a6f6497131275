/*
 * Keeps the list of preset names and modes, with the name of the star preset held apart from it.
 * The list is filled by a query to the unit and then kept current by incoming rename messages or
 * by local renames, which go through the update overloads. Those overloads notify the observers of
 * the list, while changes to the star name have their own subject.
 */
#include <VxDravonHardware/PresetManager.h>

#include <VxDravonHardware/IncomingMessages.h>

#include <VxCommon/Logger.h>

namespace dravon
{
PresetManager::PresetManager (Dravon& dravon) : dravon_ (dravon) {}

PresetManager::~PresetManager() = default;

bool PresetManager::loadPresets (int timeoutMs)
{
    protocol::PresetNamesQuery query;
    dravon_.send (&query, timeoutMs);
    if (! query.isFailed() && query.getResult() != nullptr)
        return loadPresets (*query.getResult());

    common::Logger::instance().log (common::Logger::Error, logPrefix ("loadPresets", __LINE__) + "Fail to get presets: " + query.getErrorMessage());
    return false;
}

bool PresetManager::loadPresets (const protocol::PresetNamesQuery::Result& result)
{
    // The converter is looked up by the hardware type written as a number. When the factory has
    // none for it, the present converter stays in use.
    if (auto converter = PresetIdToNameConverterFactory::instance().create (juce::String (dravon_.getHardwareDescription().type)))
        presetIdToNameConverter_ = std::move (converter);
    presets_.clear();
    update (result);
    return true;
}

void PresetManager::update (const std::vector<PresetDescriptor>& all)
{
    const auto& d = dravon_.getHardwareDescription();
    presets_ = all;
    // The star name is read from the last entry before the resize below, which may cut that entry
    // off. With 21 descriptors and a list size of 20, entry 20 gives the name and is then dropped.
    if (d.type != 6 && ! presets_.empty())
        setStarPresetName (presets_.back().name);
    // A list shorter than presetListSize is filled up with default descriptors. A negative size
    // counts as 0, as the cast would otherwise turn it into a huge one.
    presets_.resize ((size_t) std::max (0, d.presetListSize));
    notifyObservers (PresetsChangedEvent { *this });
}

void PresetManager::update (const std::vector<int>& indices, const std::vector<PresetDescriptor>& descriptors)
{
    const int star = dravon_.getHardwareDescription().presetCount;
    // Extra elements in the longer of the two vectors are ignored, and so are indices outside the
    // list.
    for (size_t i = 0; i < indices.size() && i < descriptors.size(); ++i)
    {
        const int index = indices[i];
        if (index == star)
            setStarPresetName (descriptors[i].name);
        else if (index >= 0 && index < (int) presets_.size())
            presets_[(size_t) index] = descriptors[i];
    }
    notifyObservers (PresetsChangedEvent { *this });
}

bool PresetManager::updatePresetName (int index, juce::StringRef name)
{
    if (index == dravon_.getHardwareDescription().presetCount)
    {
        update ({ index }, { PresetDescriptor { 0, name } });
        starPresetNameChanged_.notifyObservers ({ starPresetName_ });
        return true;
    }
    // A rename must not change the mode, so the present one is passed back in. An index outside
    // the list gets mode 0 here, and update() then ignores it.
    const int mode = index >= 0 && index < (int) presets_.size() ? presets_[(size_t) index].mode : 0;
    update ({ index }, { PresetDescriptor { mode, name } });
    return true;
}

void PresetManager::setStarPresetName (juce::StringRef name)
{
    if (starPresetName_ != juce::String (name))
        starPresetName_ = name;
    starPresetNameChanged_.notifyObservers ({ starPresetName_ });
}

juce::String PresetManager::getPresetShortId (int index) const
{
    if (presetIdToNameConverter_ != nullptr)
        return presetIdToNameConverter_->getShortName (index);
    // Indices count from 0 and shown numbers from 1: index 4 gives "005".
    return juce::String (index + 1).paddedLeft ('0', 3);
}

juce::String PresetManager::getIdName (int index) const
{
    if (presetIdToNameConverter_ != nullptr)
        return presetIdToNameConverter_->getName (index);
    juce::String letter;
    if (index >= 0 && index < (int) presets_.size())
    {
        // Without a converter, index 4 with mode 1 becomes "A005". Other modes, and indices
        // outside the list, give the number without a letter.
        switch (presets_[(size_t) index].mode)
        {
            case 0: letter = "S"; break;
            case 1: letter = "A"; break;
            case 2: letter = "I"; break;
            default: break;
        }
    }
    return letter + juce::String (index + 1).paddedLeft ('0', 3);
}

common::observer::ObserveResult PresetManager::observe (const MessageEvent<protocol::IncomingMessage>& event)
{
    // Other kinds of incoming message fail the cast and are ignored.
    if (const auto* renamed = dynamic_cast<const protocol::PresetNameChangedMessage*> (event.get()))
        if (const auto* change = renamed->getResult())
            update ({ change->index }, { PresetDescriptor { change->mode, change->name } });
    return {};
}
} // namespace dravon
