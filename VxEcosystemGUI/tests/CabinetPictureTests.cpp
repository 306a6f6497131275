/*
 * Checks where cabinet pictures are drawn and how large, which image shows when a file is damaged,
 * and how the user steps from cabinet to cabinet. CabinetPositioner answers for scale, left border
 * and image loading, while CabinetComponent and CabinetSelector show the handler's current
 * cabinet. Decoded pictures are kept in one cache shared by the process, which is why some tests
 * clear it first. Many expected numbers rest on the fixture's standard picture: 341 by 360 px, the
 * microphone at (200, 200), and an opaque box that spans x 100 to 249 and starts at y 50.
 */
#include "CabinetViewFixtures.h"

#include <VxEcosystemGUI/CabinetPositioner.h>
#include <VxEcosystemGUI/CabinetSelector.h>
#include <VxEcosystemGUI/simulation/CabinetComponent.h>

#include <VxGUI/ImageCache.h>

#include <testsupport/InputInjector.h>
#include <testsupport/MessageLoop.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using ecosystemgui::CabinetPositioner;
using ecosystemgui::CabinetSelector;
using ecosystemgui::simulation::CabinetComponent;
using ecosystemguitest::CabinetPicture;
using ecosystemguitest::CabinetViewFixture;
using testsupport::InputInjector;

namespace
{
/** A window the pictures stand in, as a unit window's panel holds them. */
struct Stage : juce::Component
{
    Stage() { setBounds (0, 0, 1000, 800); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};

// Turns recorded cabinets into names, so that a failed comparison prints something readable
// instead of addresses. The pointers are followed, so none may be null and the cabinets must still
// exist.
std::vector<juce::String> namesOf (const std::vector<const ecosystem::Cabinet*>& cabinets)
{
    std::vector<juce::String> names;
    for (const auto* cabinet : cabinets)
        names.push_back (cabinet->name.get());
    return names;
}
} // namespace

TEST (CabinetComponent, DrawsTheCabinetToRealScaleWithItsMicrophoneOnTheAnchor)
{
    struct Case
    {
        int heightInCm, heightInPx, yOffset;
        juce::Rectangle<int> bounds; // anchor (500, 400), microphone at (200, 200)
    };
    // The scale is 4 px for each cm of real height, divided by the height in px: 60 x 4 / 240 = 1.
    // The left edge is the anchor less the scaled microphone x, at scale 2 500 - 200 x 2 = 100.
    // The top uses yOffset and not the microphone's y: 400 - 330 x 2 = -260. Width and height are
    // 341 and 360 times the scale.
    const Case cases[] = {
        { 60, 240, 330, { 300, 70, 341, 360 } },   // scale 1
        { 120, 240, 330, { 100, -260, 682, 720 } }, // scale 2
        { 30, 240, 100, { 400, 350, 170, 180 } },  // scale 0.5: 170.5 and 50 round to even
        { 1000, 10, 10, { -1100, 320, 2728, 2880 } }, // 400 is cut to the largest scale, 8
    };
    for (const auto& c : cases)
    {
        CabinetViewFixture f;
        auto& cabinet = f.addCabinet ("C", c.heightInCm, c.heightInPx, c.yOffset);
        f.handler.setCurrentCabinet (cabinet);
        CabinetComponent component ("", f.handler, 500, 400, nullptr);
        SCOPED_TRACE (juce::String (c.heightInCm) + "/" + juce::String (c.heightInPx));
        EXPECT_EQ (component.getBounds(), c.bounds);
        // The picture fills the component and its bounds are relative to it, so it starts at (0,
        // 0) wherever the anchor puts the component.
        EXPECT_EQ (component.getPicture().getBounds(), juce::Rectangle<int> (0, 0, c.bounds.getWidth(), c.bounds.getHeight()));
        EXPECT_EQ (component.getNameLabel().getLabel().getText(), "C");
        // The name does not grow or shrink with the picture: 64 is expected at scale 0.5 as well
        // as at 8.
        EXPECT_FLOAT_EQ (component.getNameLabel().getLabel().getFont().getHeight(), 64.0f);
    }
}

TEST (CabinetComponent, ACabinetWithoutUsableHeightShowsNoPictureAndSaysSo)
{
    // A picture height of 0, a real height of 0 and a negative picture height: none of them gives
    // a scale to draw with.
    for (const auto& heights : { std::make_pair (60, 0), std::make_pair (0, 240), std::make_pair (60, -5) })
    {
        CabinetViewFixture f;
        auto& cabinet = f.addCabinet ("Broken", heights.first, heights.second);
        f.handler.setCurrentCabinet (cabinet);
        CabinetComponent component ("", f.handler, 500, 400, nullptr);
        EXPECT_FALSE (component.getPicture().getImage().isValid());
        // In the standard picture (200, 200) lies inside the opaque box, so it would take the
        // mouse if there were an image.
        EXPECT_FALSE (component.hitTest (200, 200));

        CabinetPositioner positioner (f.handler, cabinet, CabinetPositioner::front);
        // Both answers are 0 instead of a failure, so a caller can go on calculating; the log
        // entry names the cabinet at fault.
        EXPECT_EQ (positioner.getScale(), 0.0);
        EXPECT_EQ (positioner.getLeftBorder(), 0);
        const auto errors = f.env.getLoggedErrors();
        EXPECT_TRUE (std::any_of (errors.begin(), errors.end(), [] (const auto& e) { return e.contains ("'Broken' has no usable height"); }));
    }
}

TEST (CabinetSelector, StandsCentredOnTheBottomEdgeDividedButWithTheUndividedFloorLine)
{
    struct Case
    {
        double divisor;
        juce::Rectangle<int> picture;
    };
    // The picture is centred in the width of 600: (600 - 341) / 2 = 129.5 gives 130, and (600 -
    // 310) / 2 gives 145. Its top is 700 - 300 = 400 in both cases, because the yOffset of 300 is
    // not divided although the picture's size is.
    const Case cases[] = {
        { 1.0, { 130, 400, 341, 360 } },
        { 1.1, { 145, 400, 310, 327 } }, // 341 / 1.1 and 360 / 1.1, truncated
    };
    for (const auto& c : cases)
    {
        CabinetViewFixture f;
        auto& cabinet = f.addCabinet ("C", 60, 240, 300);
        f.handler.setCurrentCabinet (cabinet);
        CabinetSelector selector ("", f.handler, c.divisor);
        EXPECT_EQ (selector.getBounds().getWidth(), 600);
        EXPECT_EQ (selector.getBounds().getHeight(), 700);
        EXPECT_EQ (selector.getPicture().getBounds(), c.picture) << c.divisor;
        EXPECT_EQ (selector.getHeight() - selector.getPicture().getY(), 300) << "the floor line 300 px above the bottom";
        EXPECT_EQ (selector.getInfoButton(), nullptr);
    }
}

TEST (CabinetSelector, BeforeItIsPlacedItStandsWhereAPictureAnchoredAtTheOriginWould)
{
    CabinetViewFixture f;
    f.handler.setCurrentCabinet (f.addCabinet ("C", 60, 240, 300));
    CabinetSelector selector ("", f.handler, 1.0);
    // With scale 1 and the anchor at (0, 0), the sums used for CabinetComponent give 0 - 200 for
    // the microphone's x and 0 - 300 for yOffset.
    EXPECT_EQ (selector.getPosition(), juce::Point<int> (-200, -300));
}

TEST (CabinetPositioner, OnePictureInTwoComponentsIsDecodedOnce)
{
    CabinetViewFixture f;
    auto& cabinet = f.addCabinet ("Shared");
    f.handler.setCurrentCabinet (cabinet);
    auto& cache = gui::CabinetImageCache::getInstance();
    // The cache is keyed by the picture's address, so two components share an image when they ask
    // for the same address.
    const auto key = f.handler.getCabinetImage (cabinet, ecosystem::Cabinet::Front).getURI();
    EXPECT_FALSE (cache.contains (key));

    CabinetPositioner positioner (f.handler, cabinet, CabinetPositioner::front);
    EXPECT_FALSE (cache.contains (key)) << "nothing is loaded before it is asked for";
    CabinetComponent first ("", f.handler, 500, 400, nullptr);
    EXPECT_TRUE (cache.contains (key));
    // Counted before the second component is made: an equal count afterwards shows that the
    // picture was not stored again under another key.
    const auto images = cache.getNumImages();

    // The second component finds the picture in the cache: the file is not read again.
    ASSERT_TRUE (f.pictureFile (cabinet, ecosystem::Cabinet::Front).deleteFile());
    CabinetSelector second ("", f.handler, 1.0);
    // This test writes no default pictures, so a valid image cannot be a default one; it is the
    // image decoded for the first component.
    EXPECT_TRUE (second.getPicture().getImage().isValid());
    EXPECT_EQ (cache.getNumImages(), images);
}

TEST (CabinetPositioner, BytesThatAreNoPictureAreLoggedWithTheirAddressAndTheDefaultPictureShows)
{
    CabinetViewFixture f;
    f.writeDefaultPictures();
    auto& cabinet = f.addCabinet ("Cut");
    const auto file = f.pictureFile (cabinet, ecosystem::Cabinet::Front);
    // The file has to be damaged before the component is made, because the component loads its
    // picture while it is constructed.
    ASSERT_TRUE (file.replaceWithData ("abc", 3));
    f.handler.setCurrentCabinet (cabinet);
    CabinetComponent component ("", f.handler, 500, 400, nullptr);

    // The default picture's box is wider than the cabinet's: (60, 100) lies on it alone.
    const auto& image = component.getPicture().getImage();
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getPixelAt (60, 100), CabinetViewFixture::defaultPicture (ecosystem::Cabinet::Front).colour);
    // Clicks go by the picture that is showing, here the default one, whose box covers (60, 100)
    // but not (20, 10).
    EXPECT_TRUE (component.hitTest (60, 100)) << "the cabinet can be clicked";
    EXPECT_FALSE (component.hitTest (20, 10));
    EXPECT_EQ (component.getBounds().getWidth(), 341) << "sizes still come from the scale";
    const auto address = f.handler.getCabinetImage (cabinet, ecosystem::Cabinet::Front).getURI();
    const auto errors = f.env.getLoggedErrors();
    // The whole entry is compared, so the text in front of the address is part of what is checked.
    EXPECT_NE (std::find (errors.begin(), errors.end(), "loadImage@29: Invalid image:" + address), errors.end());
}

TEST (CabinetPositioner, APictureThatCannotBeReadGivesTheDefaultOfItsKindUntilItIsMended)
{
    // Other tests of the process may have left pictures in the shared cache.
    gui::CabinetImageCache::getInstance().clear();
    CabinetViewFixture f;
    const auto whole = testsupport::pngBytes (CabinetPicture().make());
    auto badChecksum = whole;
    // A PNG ends with an end chunk of 12 bytes (length, type and checksum, 4 each). The 13th byte
    // from the end is therefore the last byte of the previous chunk's checksum, and flipping its
    // bits leaves the picture data itself untouched.
    static_cast<juce::uint8*> (badChecksum.getData())[badChecksum.getSize() - 13] ^= 0xff; // before the end chunk
    const juce::MemoryBlock cutShort (whole.getData(), whole.getSize() / 2);

    // Without a default picture to stand in, the picture stays empty, as does a default
    // picture that is damaged itself.
    auto& early = f.addCabinet ("Early");
    ASSERT_TRUE (f.pictureFile (early, ecosystem::Cabinet::Front).replaceWithData ("abc", 3));
    EXPECT_FALSE (CabinetPositioner::loadImage (f.handler.getCabinetImage (early, ecosystem::Cabinet::Front), ecosystem::Cabinet::Front).isValid());
    ASSERT_TRUE (f.defaultPictureFile (ecosystem::Cabinet::Front).create());
    ASSERT_TRUE (f.defaultPictureFile (ecosystem::Cabinet::Front).replaceWithData ("xyz", 3));
    const common::URIInfo defaultFront (ecosystem::DefaultCabinetURIProvider::getDefaultImageURI (ecosystem::Cabinet::Front));
    // Loading the early cabinet's bytes came before this, so the list is emptied to let the next
    // check compare it whole. Exactly one entry must be there: a damaged default that is asked for
    // directly is reported once, not a second time as its own replacement.
    f.env.clearLoggedErrors();
    EXPECT_FALSE (CabinetPositioner::loadImage (defaultFront, ecosystem::Cabinet::Front).isValid());
    EXPECT_EQ (f.env.getLoggedErrors(), std::vector<juce::String> { "loadImage@29: Invalid image:" + defaultFront.getURI() });

    // Also overwrites the damaged front default, so that from here on a default can step in.
    f.writeDefaultPictures();
    struct Damage
    {
        const char* what;
        // A block without bytes means a file of length 0, while no value means that the file is
        // deleted. Both still lead to the default picture, but neither logs an invalid image,
        // since no bytes came that could fail to decode.
        std::optional<juce::MemoryBlock> bytes; // none: no file at all
        bool logged;                            // "Invalid image:": bytes came that are no picture
    };
    const Damage damages[] = {
        { "three bytes", juce::MemoryBlock ("abc", 3), true },
        { "a checksum that does not match", badChecksum, true },
        { "a file cut short", cutShort, true },
        { "an empty file", juce::MemoryBlock(), false },
        { "no file", std::nullopt, false },
    };
    int count = 0;
    for (const auto kind : { ecosystem::Cabinet::Front, ecosystem::Cabinet::Back, ecosystem::Cabinet::Thumbnail })
    {
        for (const auto& damage : damages)
        {
            SCOPED_TRACE (juce::String ((int) kind) + ": " + damage.what);
            // The running number gives each round its own cabinet, C1 to C15 for three kinds and
            // five damages, so that no round meets the picture of another.
            auto& cabinet = f.addCabinet ("C" + juce::String (++count));
            const auto uri = f.handler.getCabinetImage (cabinet, kind);
            const auto file = f.pictureFile (cabinet, kind);
            if (damage.bytes.has_value())
                ASSERT_TRUE (file.replaceWithData (damage.bytes->getData(), damage.bytes->getSize()));
            else
                ASSERT_TRUE (file.deleteFile());
            // Cleared after the setup and right before the load, so that the count below covers
            // this one load.
            f.env.clearLoggedErrors();

            const auto image = CabinetPositioner::loadImage (uri, kind);
            ASSERT_TRUE (image.isValid());
            // The colour at (60, 100) tells the pictures apart: the default's box reaches that far
            // left, the cabinet's own starts at x 100.
            EXPECT_EQ (image.getPixelAt (60, 100), CabinetViewFixture::defaultPicture (kind).colour);
            const auto errors = f.env.getLoggedErrors();
            EXPECT_EQ (std::count (errors.begin(), errors.end(), "loadImage@29: Invalid image:" + uri.getURI()), damage.logged ? 1 : 0);

            // The default stands in only while the picture cannot be read: once it is whole
            // again, it shows.
            ASSERT_TRUE (file.replaceWithData (whole.getData(), whole.getSize()));
            // The address is the same as in the load before. Had the default been cached under it,
            // this load would return the default again instead of reading the mended file. (60,
            // 100) is outside the mended picture's box and so transparent, (150, 150) is inside
            // it.
            const auto mended = CabinetPositioner::loadImage (uri, kind);
            EXPECT_EQ (mended.getPixelAt (60, 100), juce::Colours::transparentBlack);
            EXPECT_EQ (mended.getPixelAt (150, 150), CabinetPicture().colour);
        }
    }
}

TEST (CabinetPositioner, ALibraryPictureItCannotShowIsReportedForTheLibraryToFetchAgain)
{
    // The library's update decodes no picture: it learns of a damaged one from the view that
    // read it (DefaultCabinetLibrary fetches it again at its next update).
    gui::CabinetImageCache::getInstance().clear();
    CabinetViewFixture f;
    f.writeDefaultPictures();
    testsupport::TempFolder folder;
    // The provider is given a temporary folder, so the test writes its pictures there.
    const ecosystem::DefaultCabinetURIProvider library (folder.getFolder());
    const auto whole = testsupport::pngBytes (CabinetPicture().make());
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool reported;
    };
    // An empty file is reported here although it logs no invalid image: the log speaks of bytes
    // that failed to decode, the report of a picture that cannot be shown.
    const Case cases[] = {
        { "a whole picture", whole, false },
        { "three bytes", juce::MemoryBlock ("abc", 3), true },
        { "a file cut short", juce::MemoryBlock (whole.getData(), whole.getSize() / 2), true },
        { "an empty file", juce::MemoryBlock(), true },
    };
    int count = 0;
    for (const auto kind : { ecosystem::Cabinet::Front, ecosystem::Cabinet::Back })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String ((int) kind) + ": " + c.what);
            ecosystem::Cabinet cabinet;
            cabinet.name.set ("Reported " + juce::String (++count));
            cabinet.status.set (ecosystem::Cabinet::Status::Ready);
            const auto address = library.getCabinetImageURI (cabinet, kind);
            const auto file = juce::File (common::URIInfo (address).getWithoutScheme());
            // Stops the test before it writes anything if the address should lead outside the
            // temporary folder.
            ASSERT_TRUE (file.getParentDirectory() == folder.getFolder()) << address;
            // create() leaves a file of 0 bytes, which already is the empty case; the other cases
            // then write their bytes into it.
            ASSERT_TRUE (file.create() && (c.bytes.isEmpty() || file.replaceWithData (c.bytes.getData(), c.bytes.getSize())));

            const auto image = CabinetPositioner::loadImage (common::URIInfo (address), kind);
            ASSERT_TRUE (image.isValid());
            // The two must agree: the default shows exactly when the picture is reported. A whole
            // picture is transparent at (60, 100), so there the comparison gives false, as does
            // reported.
            EXPECT_EQ (image.getPixelAt (60, 100) == CabinetViewFixture::defaultPicture (kind).colour, c.reported);
            EXPECT_EQ (ecosystem::DefaultCabinetURIProvider::isPictureKnownNotToDecode (address), c.reported);
        }
    }
}

TEST (CabinetPositioner, TheLeftBorderIsTheFirstColumnMoreThanFaintlyOpaqueOnTheMicrophoneRow)
{
    CabinetViewFixture f;
    CabinetPicture picture;
    // Alpha 30 at x 40 is on the microphone's row, 200, but does not count. Alpha 255 at x 60
    // would count but lies on row 199. The answer is therefore the box's edge at 100.
    picture.faintPixels = { { { 40, 200 }, 30 }, { { 60, 199 }, 255 } }; // too faint; on another row
    auto& cabinet = f.addCabinet ("Box", 60, 240, 330, picture);

    EXPECT_EQ (CabinetPositioner (f.handler, cabinet, CabinetPositioner::front).getLeftBorder(), 100);
    EXPECT_EQ (CabinetPositioner (f.handler, cabinet, CabinetPositioner::back).getLeftBorder(), 100);

    // One step more opaque is enough: alpha 31 counts where 30 did not, so the border moves out to
    // x 70.
    picture.faintPixels = { { { 70, 200 }, 31 } };
    auto& faint = f.addCabinet ("Faint", 60, 240, 330, picture);
    EXPECT_EQ (CabinetPositioner (f.handler, faint, CabinetPositioner::front).getLeftBorder(), 70);

    // A microphone left of the box, or off the picture, finds nothing.
    for (const auto& microphone : { juce::Point<float> (90.0f, 200.0f), juce::Point<float> (200.0f, 900.0f),
                                    juce::Point<float> (200.0f, -3.0f) })
    {
        // The search goes no further right than the microphone: at x 90 it ends before the box
        // begins at 100. Rows 900 and -3 do not exist in a picture 360 px high, so there is
        // nothing to search and the answer is 0.
        cabinet.micPosition.set (microphone);
        EXPECT_EQ (CabinetPositioner (f.handler, cabinet, CabinetPositioner::front).getLeftBorder(), 0) << microphone.toString();
    }
    // One right of the picture reads its row up to the picture's edge.
    cabinet.micPosition.set ({ 5000.0f, 100.0f });
    // x 5000 is far beyond the width of 341, so the search must stop at the picture's edge and not
    // at the microphone. Row 100 crosses the box, which gives 100.
    EXPECT_EQ (CabinetPositioner (f.handler, cabinet, CabinetPositioner::front).getLeftBorder(), 100);
}

TEST (CabinetComponent, TheInfoButtonSitsOnTheCabinetsUpperRightCornerAndTogglesTheInfo)
{
    CabinetViewFixture f;
    f.handler.setCurrentCabinet (f.addCabinet ("Box"));
    Stage stage;
    // Declared before the component, which is handed its address, so that it is destroyed after
    // it.
    juce::Component info;
    info.setVisible (false);
    CabinetComponent component ("", f.handler, 500, 400, &info);
    stage.addAndMakeVisible (component);
    InputInjector input (stage);

    ASSERT_NE (component.getInfoButton(), nullptr);
    auto& button = *component.getInfoButton();
    EXPECT_EQ (component.getInfoButtonPosition(), juce::Point<int> (249, 50)); // last opaque column, first opaque row
    // The button is centred on the corner, so part of it reaches beyond the box into the
    // transparent area.
    EXPECT_EQ (button.getBounds().getCentre(), juce::Point<int> (249, 50));

    // Transparent parts let the mouse through; the box and the button take it.
    EXPECT_FALSE (component.hitTest (20, 20));
    EXPECT_FALSE (component.hitTest (300, 300));
    EXPECT_TRUE (component.hitTest (150, 150));
    // (260, 40) is to the right of the box and above it, so here it is the button that takes the
    // mouse.
    EXPECT_TRUE (component.hitTest (260, 40));

    input.click (button);
    EXPECT_TRUE (info.isVisible());
    input.click (button);
    EXPECT_FALSE (info.isVisible());
}

namespace
{
/** Three cabinets A, B, C (A current) under a picture on the desktop, with the cabinets the
    handler announced, in order. */
struct SteppingFixture
{
    explicit SteppingFixture (const char* host = nullptr)
    {
        if (host != nullptr)
            f.env.getFeatureFlags().set ("FakeHostType", host);
        f.handler.setCurrentCabinet (a);
        f.addCabinet ("B");
        f.addCabinet ("C");
        // Made once the host is known: the picture decides about swipes when it is made.
        component = std::make_unique<CabinetComponent> ("", f.handler, 500, 400, nullptr);
        stage.addAndMakeVisible (*component);
        input = std::make_unique<InputInjector> (stage);
        // The observer is a member and already listens while this body runs, so choosing A has
        // been recorded. Clearing leaves the list to the steps a test makes itself.
        shown.clear();
    }

    CabinetViewFixture f;
    // Added by its initialiser, before the constructor's body adds B and C, which makes the order
    // A, B, C. It uses f, so f has to be declared above it.
    ecosystem::Cabinet& a = f.addCabinet ("A");
    Stage stage;
    std::unique_ptr<CabinetComponent> component;
    std::unique_ptr<InputInjector> input;
    // Declared before the observer that writes to it, so it exists when the first event comes and
    // is destroyed after the observer.
    std::vector<const ecosystem::Cabinet*> shown;
    common::ObserverFunction<ecosystemgui::CabinetHandler::CabinetChangedEvent> changed {
        f.handler.getCabinetChangedSubject(), [this] (const auto& e) { shown.push_back (e.handler.getCurrentCabinet()); }
    };
};
} // namespace

TEST (CabinetComponent, TheWheelStepsThroughTheCabinets)
{
    SteppingFixture s;
    auto& component = *s.component;
    s.input->wheel (component, { 150, 150 }, 0.5f, 0.0f); // horizontal only: next
    s.input->wheel (component, { 150, 150 }, 0.0f, -0.2f); // down: next
    s.input->wheel (component, { 150, 150 }, 0.0f, 0.2f);  // up: previous
    s.input->wheel (component, { 20, 20 }, 0.0f, -0.2f);   // over a transparent part: nothing
    // From A the first three turns give B, C and B again. The list must hold just these three: a
    // step made by the fourth turn would have added another.
    EXPECT_EQ (namesOf (s.shown), (std::vector<juce::String> { "B", "C", "B" }));
    EXPECT_EQ (component.getNameLabel().getLabel().getText(), "B");
}

TEST (CabinetComponent, SwipesStepOnTouchHostsOnly)
{
    {
        // Has a block of its own, so that the tablet fixture is gone before the desktop one is
        // made.
        SteppingFixture s ("tablet");
        EXPECT_TRUE (s.component->getSwipeRecognizer().isEnabled());
        s.input->touchDown (*s.component, { 110, 150 });
        // Nine moves take the finger 90 px to the right in all, with 2 px of drift downwards,
        // which must still count as a horizontal swipe.
        for (float x = 120; x <= 200; x += 10)
            s.input->touchMove (*s.component, { x, 152 });
        s.input->touchUp (*s.component, { 200, 152 });
        // Lets queued messages run before the list is read, so that a step that depends on one is
        // included.
        testsupport::drainMessageQueue();
        // Going back from A, the first cabinet, wraps round to C, the last. A single entry also
        // shows that one swipe makes one step, however many moves it consists of.
        EXPECT_EQ (namesOf (s.shown), std::vector<juce::String> { "C" }) << "a swipe to the right: the previous one";
    }
    SteppingFixture s;
    EXPECT_FALSE (s.component->getSwipeRecognizer().isEnabled());
    // Covers the same path as the swipe, but with the mouse. The queue is drained here too, so a
    // step that came late would still be noticed.
    s.input->drag (*s.component, { 110, 150 }, { 200, 152 }, 8);
    testsupport::drainMessageQueue();
    EXPECT_TRUE (s.shown.empty()) << "a desktop drag steps nothing";
}

TEST (CabinetComponent, FollowsTheCabinetAndTurnsRoundWhenAsked)
{
    CabinetViewFixture f;
    auto& a = f.addCabinet ("A");
    auto& b = f.addCabinet ("Big", 120, 240, 330);
    f.handler.setCurrentCabinet (a);
    CabinetComponent component ("", f.handler, 500, 400, nullptr);

    // No call is made on the component before the checks: it follows the handler by itself. Big is
    // 120 cm high with 240 px, scale 2, so its bounds are twice the standard size.
    f.handler.setCurrentCabinet (b);
    EXPECT_EQ (component.getBounds(), juce::Rectangle<int> (100, -260, 682, 720));
    EXPECT_EQ (component.getNameLabel().getLabel().getText(), "Big");

    // Taken while the front still shows, as the image is replaced later. At scale 2 the point
    // (300, 300) matches (150, 150) of the unscaled picture, which is inside the box, so the
    // colours of the two sides can be compared.
    const auto frontColour = component.getPicture().getImage().getPixelAt (300, 300);
    component.setSide (CabinetPositioner::back);
    component.setAnchor (600, 500);
    // Side and anchor are both set before this one update, and the results are read after it. The
    // new position is 600 - 200 x 2 = 200 and 500 - 330 x 2 = -160.
    component.updateCabinet();
    EXPECT_EQ (component.getPosition(), juce::Point<int> (200, -160));
    EXPECT_NE (component.getPicture().getImage().getPixelAt (300, 300), frontColour) << "the back picture";
}
