#pragma once

#include "FakeImpulseResponseHandlers.h"
#include "DialogTestSupport.h"

#include <VxEcosystemGUI/VxEcosystemGUILibrary.h>

#include <VxEcosystem/CabinetLibrary.h>

#include <testsupport/ImageFixtures.h>

#include <JuceHeader.h>

namespace ecosystemguitest
{
/** A cabinet picture of the reference size: transparent, with an opaque box (the cabinet)
    from (left, top) to (right, bottom), exclusive; optional faint pixels elsewhere. */
struct CabinetPicture
{
    static constexpr int width = 341;
    static constexpr int height = 360;

    juce::Rectangle<int> box { 100, 50, 150, 280 }; // x 100..249, y 50..329
    juce::Colour colour { juce::Colours::darkred };
    std::vector<std::pair<juce::Point<int>, juce::uint8>> faintPixels; // position, alpha

    juce::Image make() const
    {
        return testsupport::makeImage (width, height, [this] (int x, int y)
        {
            if (box.contains (x, y))
                return colour;
            for (const auto& faint : faintPixels)
                if (faint.first == juce::Point<int> (x, y))
                    return colour.withAlpha (faint.second);
            return juce::Colours::transparentBlack;
        });
    }
};

inline const char* const messages = R"(<?xml version="1.0" encoding="UTF-8"?>
<strings>
  <group id="Words">
    <string id="OK">OK</string>
    <string id="Ok">Ok</string>
    <string id="Yes">Yes</string>
    <string id="No">No</string>
  </group>
  <group id="Dialogs">
    <group id="CabinetSelection">
      <string id="Title">Cabinets</string>
      <string id="NoCabinet">No cabinet</string>
      <string id="Other">Other</string>
    </group>
  </group>
  <group id="Widgets">
    <group id="CabinetInfoDisplay">
      <string id="By">by {1}</string>
      <string id="MicrophoneList">Microphones:</string>
    </group>
  </group>
  <group id="StoreComponents">
    <group id="ShortcutButtons">
      <string id="AddTooltip">Add to cart</string>
      <string id="RemoveTooltip">Remove from cart</string>
      <string id="CheckoutTooltip">Check out:{1}</string>
      <group id="ConfirmCheckout">
        <string id="Title">Check out</string>
        <string id="Message">Open the store?</string>
      </group>
    </group>
    <group id="NotSignIn">
      <string id="Title">Not signed in</string>
      <string id="Message">Sign in to use the cart.</string>
    </group>
  </group>
  <group id="SendToDravonComponent">
    <string id="Tooltip">Send this cabinet to the unit</string>
  </group>
  <group id="AudioComponents">
    <group id="SilentMode">
      <string id="Title">Preview paused</string>
      <string id="Subtitle">Silent until bought.</string>
    </group>
    <group id="Upload">
      <string id="Title">Upload</string>
      <string id="GuestModeError">Guests cannot send cabinets.</string>
    </group>
  </group>
</strings>
)";

/** A GUI environment with the library up, the theme and the pictures of the catalogue views,
    and a cabinet handler stand-in whose cabinets get pictures written where it serves them. */
struct CabinetViewFixture
{
    guitest::DialogTestEnvironment env;
    FakeCabinetHandler handler;

    CabinetViewFixture()
    {
        VxEcosystemGUILibrary::use();
        env.setUserMessages (messages);
        for (const auto* name : { "infos.png", "close.png" })
            env.writeImage (juce::String ("ui/default/") + name, testsupport::makeImage (28, 28, juce::Colours::orange));
        // The store widgets' buttons with their variants, the banner's picture and the menu's
        // location icons, each icon of its own colour.
        for (const auto* name : { "cart_add", "cart_remove", "cart_checkout", "upload_cab" })
            for (const auto* variant : { "", "_over", "_down" })
                env.writeImage (juce::String ("ui/default/common/images/") + name + variant + ".png",
                                testsupport::makeImage (44, 36, juce::Colours::grey));
        env.writeImage ("ui/default/common/images/store_silence.png", testsupport::makeImage (96, 96, juce::Colours::gold));
        for (const auto& icon : icons())
            env.writeImage ("ui/default/common/images/" + icon.first, testsupport::makeImage (16, 16, icon.second));
    }

    /** A cabinet of the given real and picture heights, its microphone at (200, 200) on both
        sides, with a front picture (and a back picture of another colour). */
    ecosystem::Cabinet& addCabinet (const juce::String& name, int heightInCm = 60, int heightInPx = 240, int yOffset = 330,
                                    const CabinetPicture& picture = {},
                                    ecosystem::Cabinet::Location location = ecosystem::Cabinet::Location::Computer)
    {
        auto& cabinet = handler.addCabinet (name, {}, -1, location);
        cabinet.heightInCm.set (heightInCm);
        cabinet.heightInPx.set (heightInPx);
        cabinet.yOffset.set (yOffset);
        cabinet.micPosition.set ({ 200.0f, 200.0f });
        cabinet.micBackPosition.set ({ 200.0f, 200.0f });
        cabinet.status.set (ecosystem::Cabinet::Status::Ready);
        writePicture (cabinet, ecosystem::Cabinet::Front, picture.make());
        auto back = picture;
        back.colour = juce::Colours::darkblue;
        writePicture (cabinet, ecosystem::Cabinet::Back, back.make());
        return cabinet;
    }

    static std::vector<std::pair<juce::String, juce::Colour>> icons()
    {
        return { { "cloud.png", juce::Colour (0xff0000a0) },          { "computer.png", juce::Colour (0xff00a000) },
                 { "rack.png", juce::Colour (0xffa00000) },           { "selected_cloud.png", juce::Colour (0xff0000f0) },
                 { "selected_computer.png", juce::Colour (0xff00f000) }, { "selected_rack.png", juce::Colour (0xfff00000) } };
    }

    static juce::Colour iconColour (const juce::String& name)
    {
        for (const auto& icon : icons())
            if (icon.first == name)
                return icon.second;
        return {};
    }

    /** The built-in picture of a kind, as the library serves it for a cabinet without its own:
        a box wider than a cabinet's (x 40..299, y 20..339), of the kind's own colour. */
    static CabinetPicture defaultPicture (ecosystem::Cabinet::Image kind)
    {
        CabinetPicture picture;
        picture.box = { 40, 20, 260, 320 };
        picture.colour = kind == ecosystem::Cabinet::Front  ? juce::Colours::darkgreen
                         : kind == ecosystem::Cabinet::Back ? juce::Colours::teal
                                                            : juce::Colours::purple;
        return picture;
    }

    /** Writes the built-in pictures of the three kinds where the resources hold them. */
    void writeDefaultPictures() const
    {
        for (const auto kind : { ecosystem::Cabinet::Front, ecosystem::Cabinet::Back, ecosystem::Cabinet::Thumbnail })
            testsupport::writePng (defaultPictureFile (kind), defaultPicture (kind).make());
    }

    juce::File defaultPictureFile (ecosystem::Cabinet::Image kind) const
    {
        return env.getResourceFolder().getChildFile (
            common::URIInfo (ecosystem::DefaultCabinetURIProvider::getDefaultImageURI (kind)).getWithoutScheme());
    }

    juce::File pictureFile (const ecosystem::Cabinet& cabinet, ecosystem::Cabinet::Image kind) const
    {
        return env.getResourceFolder().getChildFile (handler.getCabinetImage (cabinet, kind).getWithoutScheme());
    }

    void writePicture (const ecosystem::Cabinet& cabinet, ecosystem::Cabinet::Image kind, const juce::Image& image) const
    {
        testsupport::writePng (pictureFile (cabinet, kind), image);
    }
};
} // namespace ecosystemguitest
