/*
 * Checks how resources are found, decoded and cached. A path is tried in the theme's skin and then
 * in the default one, with folders for its file type as a fallback, and the real path found this
 * way is the key of the decoded image in the cache. GuiTestEnvironment provides the files and the
 * log that the tests compare. The resource manager, the theme and the image caches are single
 * shared objects, so a test that changes them changes them for the code under test too. The
 * remaining tests cover the cursor types remembered for components and the start-up step that
 * opens the resource pack or warns the user.
 */
#include "GuiTestEnvironment.h"

#include <VxGUI/ImageCache.h>
#include <VxGUI/ImageLoader.h>
#include <VxGUI/MouseCursorHandler.h>
#include <VxGUI/ResourceLoader.h>
#include <VxGUI/ResourceManagerInitializer.h>
#include <VxGUI/UITheme.h>

#include <VxCommon/ResourceManager.h>

#include <ResourcePackWriter.h>
#include <testsupport/FakeWebServer.h>
#include <testsupport/ImageFixtures.h>
#include <testsupport/MessageLoop.h>
#include <gtest/gtest.h>

using guitest::GuiTestEnvironment;
using gui::ResourceLoader;

namespace
{
// The byte count leaves out the terminating zero, so the block holds the text alone.
juce::MemoryBlock bytesOf (const juce::String& text) { return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); }
juce::String textOf (const juce::MemoryBlock& block) { return block.toString(); }

/** A picture whose pixel (0, 0) tells which file it came from. */
juce::Image marked (juce::Colour colour) { return testsupport::makeImage (3, 2, colour); }
} // namespace

TEST (ResourceLoader, TheThemeSkinIsTriedBeforeTheDefaultOne)
{
    GuiTestEnvironment env;
    env.writeResource ("ui/default/only-default.txt", bytesOf ("default"));
    env.writeResource ("ui/default/both.txt", bytesOf ("default"));
    env.writeResource ("ui/dark/both.txt", bytesOf ("dark"));

    EXPECT_EQ (ResourceLoader::getSkins(), (std::vector<juce::String> { "default" }));
    gui::UITheme::getInstance().setSkin ("dark");
    // The list has the default skin first, but lookups go through it from the back: the skin added
    // last wins, and the default is the last resort.
    EXPECT_EQ (ResourceLoader::getSkins(), (std::vector<juce::String> { "default", "dark" }));

    const ResourceLoader loader;
    EXPECT_EQ (textOf (loader.load ("both.txt")), "dark");
    EXPECT_EQ (textOf (loader.load ("only-default.txt")), "default");
    EXPECT_EQ (loader.getRealPath ("both.txt"), "ui/dark/both.txt");
    EXPECT_EQ (loader.getRealPath ("only-default.txt"), "ui/default/only-default.txt");
    EXPECT_TRUE (env.getLoggedErrors().empty());

    // A miss names the last path tried: the default skin's.
    EXPECT_TRUE (loader.load ("missing.txt").isEmpty());
    EXPECT_TRUE (loader.getRealPath ("missing.txt").isEmpty());
    // The errors are compared as whole texts and in order. Two skins were tried for each lookup,
    // yet each lookup logs one error.
    EXPECT_EQ (env.getLoggedErrors(), (std::vector<juce::String> { "load@84: Fail to load resource ui/default/missing.txt",
                                                                   "getRealPath@59: Fail to find resource ui/default/missing.txt" }));
}

// The folder goes between the skin and the path, so a dialog can name its files relative to its
// own folder. A loader without a folder leaves paths as they are.
TEST (ResourceLoader, PutsItsFolderInFrontOfPaths)
{
    GuiTestEnvironment env;
    env.writeResource ("ui/default/dialogs/common/a.txt", bytesOf ("a"));
    const ResourceLoader plain, inFolder ("dialogs/common");

    EXPECT_EQ (plain.getPath ("x.png"), "x.png");
    EXPECT_EQ (inFolder.getPath ("x.png"), "dialogs/common/x.png");
    EXPECT_EQ (inFolder.getSkinedPath ("dark", "x.png"), "ui/dark/dialogs/common/x.png");
    EXPECT_EQ (textOf (inFolder.load ("a.txt")), "a");
}

// Each candidate drops the innermost folder left in the path, so the most specific comes first:
// a/b/x.png is followed by a/x.png and x.png, all below the strategy's own folder. A path with two
// folders gives three candidates.
TEST (FolderForTypeFallbackStrategy, CandidatesGoFromTheFullSubPathDownToTheFolder)
{
    gui::FolderForTypeFallbackStrategy images ("common/images", { "png", "jpeg", "jpg" });
    gui::FolderForTypeFallbackStrategy fonts ("common/fonts", { "ttf", "otf" });

    struct Case { gui::FolderForTypeFallbackStrategy* strategy; const char* skin; const char* path; std::list<juce::String> candidates; };
    const Case cases[] = {
        { &images, "default", "a/b/x.png", { "ui/default/common/images/a/b/x.png", "ui/default/common/images/a/x.png",
                                              "ui/default/common/images/x.png" } },
        { &images, "dark", "a/x.jpg", { "ui/dark/common/images/a/x.jpg", "ui/dark/common/images/x.jpg" } },
        { &fonts, "default", "a.ttf", { "ui/default/common/fonts/a.ttf" } },
        // Not handled: the path comes back alone.
        { &images, "default", "BOX.PNG", { "BOX.PNG" } },
        { &images, "default", "a/noextension", { "a/noextension" } },
        { &fonts, "default", "x.png", { "x.png" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.strategy->getFallbackPath (c.skin, c.path), c.candidates) << c.path;

    // The extension is compared with regard to case, and it needs a dot: "png" alone is a name
    // without an extension.
    EXPECT_TRUE (images.canHandle ("x.jpeg"));
    EXPECT_FALSE (images.canHandle ("BOX.PNG"));
    EXPECT_FALSE (images.canHandle ("png"));
}

// Nothing lies at ui/default/a/b/x.png, so the fallback for images is used. Its first candidate,
// with a/b, is missing too, and the second, with a, is the file written above.
TEST (ResourceLoaderFallbackService, FindsFilesOfATypeInTheirFolderOfTheSkin)
{
    GuiTestEnvironment env;
    env.writeResource ("ui/default/common/images/a/x.png", bytesOf ("image"));
    env.writeResource ("ui/default/common/fonts/f.ttf", bytesOf ("font"));

    const ResourceLoader loader;
    EXPECT_EQ (textOf (loader.load ("a/b/x.png")), "image");
    EXPECT_EQ (loader.getRealPath ("a/b/x.png"), "ui/default/common/images/a/x.png");
    // There is no ui/default/fonts/f.ttf, so the bytes come from the folder for the type,
    // common/fonts.
    EXPECT_EQ (textOf (ResourceLoader ("fonts").load ("f.ttf")), "font");
    // A miss that a fallback makes good is not an error and leaves nothing in the log.
    EXPECT_TRUE (env.getLoggedErrors().empty());
}

// The two lookups differ when a strategy handles the type but finds no file. getResource() stops
// there, while getResourceRealPath() goes on to the next strategy. So the service can name a path
// for a file whose bytes it does not give.
TEST (ResourceLoaderFallbackService, OnlyTheFirstHandlingStrategyServesBytesWhileEveryOneMayGiveAPath)
{
    GuiTestEnvironment env;
    env.writeResource ("ui/default/second/x.png", bytesOf ("second"));

    gui::DefaultResourceLoaderFallbackService service;
    service.addStrategy<gui::FolderForTypeFallbackStrategy> ("first", std::list<juce::String> { "png" });
    // addStrategy() returns the strategy it made, which lets the test ask this one directly and
    // show that it could have handled the file.
    auto& second = service.addStrategy<gui::FolderForTypeFallbackStrategy> ("second", std::list<juce::String> { "png" });

    EXPECT_TRUE (second.canHandle ("x.png"));
    EXPECT_TRUE (service.getResource ("default", "x.png").isEmpty());
    EXPECT_EQ (service.getResourceRealPath ("default", "x.png"), "ui/default/second/x.png");
    // No strategy handles gif files, which gives empty results from both lookups.
    EXPECT_TRUE (service.getResource ("default", "x.gif").isEmpty());
    EXPECT_TRUE (service.getResourceRealPath ("default", "x.gif").isEmpty());
}

// The colour of each picture tells which file was decoded, and whether it was decoded again.
TEST (ImageLoader, DecodesResourcesOnceAndServesThemFromTheCacheByRealPath)
{
    GuiTestEnvironment env;
    env.writeImage ("ui/default/pic.png", marked (juce::Colours::red));
    env.writeImage ("ui/dark/pic.png", marked (juce::Colours::blue));
    auto& cache = gui::ResourceImageCache::getInstance();

    const auto first = gui::ImageLoader::loadFromResource ("pic.png");
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getPixelAt (0, 0), juce::Colours::red);
    EXPECT_TRUE (cache.contains ("ui/default/pic.png"));

    // Served from the cache while the file changes on disk.
    env.writeImage ("ui/default/pic.png", marked (juce::Colours::green));
    // Still red, as a cached image is not compared with its file. A changed resource shows up only
    // once its entry has left the cache.
    EXPECT_EQ (gui::ImageLoader::loadFromResource ("pic.png").getPixelAt (0, 0), juce::Colours::red);

    // Another skin has another real path, so another entry.
    gui::UITheme::getInstance().setSkin ("dark");
    EXPECT_EQ (gui::ImageLoader::loadFromResource ("pic.png").getPixelAt (0, 0), juce::Colours::blue);
    EXPECT_TRUE (cache.contains ("ui/dark/pic.png"));
    // A capacity of 0 means no limit, not no room: the next test finds two images side by side in
    // this same cache.
    EXPECT_EQ (cache.getCapacity(), 0u);
}

// Both pictures come out of one pack file, so a key made from the file on disk would mix them up.
// The path inside the pack keeps them apart.
TEST (ImageLoader, PacksAreCachedByTheirRealPathsToo)
{
    GuiTestEnvironment env;
    testsupport::TempFolder packSource;
    testsupport::writePng (packSource.getChildFile ("ui/default/one.png"), marked (juce::Colours::red));
    testsupport::writePng (packSource.getChildFile ("ui/default/two.png"), marked (juce::Colours::blue));
    testsupport::TempFolder packFolder;
    const auto pack = packFolder.getChildFile ("Orrinet.dat");
    // The writer returns an error text, which is empty on success.
    ASSERT_EQ (respack::writeResourcePack (packSource.getFolder(), pack), "");
    // From here on the shared resource manager serves the pack, and the image loader below reads
    // through it.
    ASSERT_TRUE (common::ResourceManager::instance().initialize (pack.getFullPathName(), {}));

    EXPECT_EQ (gui::ImageLoader::loadFromResource ("one.png").getPixelAt (0, 0), juce::Colours::red);
    EXPECT_EQ (gui::ImageLoader::loadFromResource ("two.png").getPixelAt (0, 0), juce::Colours::blue);
    EXPECT_TRUE (gui::ResourceImageCache::getInstance().contains ("ui/default/one.png"));
    EXPECT_TRUE (gui::ResourceImageCache::getInstance().contains ("ui/default/two.png"));
}

// A resource that cannot be decoded, or is not there, gives a null image, which callers have to
// test with isValid().
TEST (ImageLoader, BadResourcesGiveNullImages)
{
    GuiTestEnvironment env;
    // Only the first four bytes of the eight-byte PNG signature, so a decoder that reads ahead
    // without checking the length would leave the block.
    env.writeResource ("ui/default/four.png", juce::MemoryBlock ("\x89PNG", 4));
    env.writeResource ("ui/default/text.png", bytesOf ("not a picture at all"));
    // A valid PNG header announcing a picture far larger than the file could hold sensibly.
    auto huge = testsupport::pngBytes (marked (juce::Colours::red));
    // In a PNG the width is a big-endian number at bytes 16 to 19. Setting its top byte turns 3
    // into 0x7f000003, more than two billion pixels in a row.
    static_cast<juce::uint8*> (huge.getData())[16] = 0x7f;
    env.writeResource ("ui/default/huge.png", huge);

    for (const char* path : { "four.png", "text.png", "huge.png", "missing.png" })
        EXPECT_FALSE (gui::ImageLoader::loadFromResource (path).isValid()) << path;

    // A missing resource is looked up under the empty key and retried every time.
    env.writeImage ("ui/default/missing.png", marked (juce::Colours::red));
    EXPECT_TRUE (gui::ImageLoader::loadFromResource ("missing.png").isValid());
}

TEST (ImageLoader, TallFilmStripsDecodeButPicturesOfTooManyPixelsDoNot)
{
    // A knob strip of 101 frames is taller than 8192 pixels but small in all.
    const juce::Image strip (juce::Image::ARGB, 105, 105 * 101, true);
    EXPECT_EQ (gui::ImageLoader::decode (testsupport::pngBytes (strip)).getHeight(), 105 * 101);

    // The same file announcing a square of the strip's height holds too many pixels.
    auto square = testsupport::pngBytes (strip);
    auto* bytes = static_cast<juce::uint8*> (square.getData());
    // Bytes 16 to 19 of a PNG hold the width and 20 to 23 the height. The copy makes it 10605 x
    // 10605, about 112 million pixels, while the data behind the header stays as small as before.
    std::copy (bytes + 20, bytes + 24, bytes + 16); // width := height
    EXPECT_FALSE (gui::ImageLoader::decode (square).isValid());
}

// The kind of address decides how it is read, and where it came from decides what it may name. An
// address built inside the program may name a file, a resource or a web page; one marked external
// is limited to the web.
TEST (ImageLoader, ReadsFilesAndWebAddressesButNothingElse)
{
    GuiTestEnvironment env;
    const auto file = env.writeImage ("elsewhere/pic.png", marked (juce::Colours::red));
    testsupport::FakeWebServer server;
    server.addRoute ("/pic.png", testsupport::WebReply::bytes (testsupport::pngBytes (marked (juce::Colours::blue))));
    juce::MemoryBlock tooLarge (gui::ImageLoader::maxURIBytes + 1);
    server.addRoute ("/large.png", testsupport::WebReply::bytes (tooLarge));

    EXPECT_EQ (gui::ImageLoader::loadFromURI (common::URIInfo (juce::URL (file).toString (false))).getPixelAt (0, 0), juce::Colours::red);
    EXPECT_EQ (gui::ImageLoader::loadFromURI (common::URIInfo (server.urlFor ("/pic.png"))).getPixelAt (0, 0), juce::Colours::blue);
    EXPECT_EQ (gui::ImageLoader::loadFromURI (common::URIInfo::external (server.urlFor ("/pic.png"))).getPixelAt (0, 0),
               juce::Colours::blue);

    EXPECT_FALSE (gui::ImageLoader::loadFromURI (common::URIInfo (server.urlFor ("/large.png"))).isValid());
    EXPECT_FALSE (gui::ImageLoader::loadFromURI (common::URIInfo (server.urlFor ("/absent.png"))).isValid());
    EXPECT_FALSE (gui::ImageLoader::loadFromURI (common::URIInfo ("ftp://127.0.0.1/pic.png")).isValid());
    // The .invalid domain is reserved and belongs to no host, so the request fails without
    // reaching a real server.
    EXPECT_FALSE (gui::ImageLoader::loadFromURI (common::URIInfo ("http://example.invalid/pic.png")).isValid());
    // An address from outside the program never names a file or a resource.
    EXPECT_FALSE (gui::ImageLoader::loadFromURI (common::URIInfo::external (juce::URL (file).toString (false))).isValid());
    env.writeImage ("ui/default/uri.png", marked (juce::Colours::green));
    // The resource exists, so the refusal comes from the external mark and not from a missing
    // file. The same address without the mark is read just below.
    EXPECT_FALSE (gui::ImageLoader::loadFromURI (common::URIInfo::external ("resource://uri.png")).isValid());
    EXPECT_EQ (gui::ImageLoader::loadFromURI (common::URIInfo ("resource://uri.png")).getPixelAt (0, 0), juce::Colours::green);
}

TEST (ImageCache, ABudgetEvictsTheLeastRecentlyUsedButNeverTheLastImage)
{
    const auto fourByFour = [] (juce::Colour c) { return testsupport::makeImage (4, 4, c); }; // 64 bytes
    // Two images of 64 bytes make 128 and fit; a third would make 192 and does not.
    gui::ImageCache cache (150);

    cache.addImage ("a", fourByFour (juce::Colours::red));
    cache.addImage ("b", fourByFour (juce::Colours::green));
    // getImage() counts as a use. Without this call "a" would be the oldest when "c" arrives, and
    // would be evicted instead of "b".
    EXPECT_TRUE (cache.getImage ("a").isValid()); // a is now the most recent
    cache.addImage ("c", fourByFour (juce::Colours::blue));

    EXPECT_TRUE (cache.contains ("a"));
    EXPECT_FALSE (cache.contains ("b"));
    EXPECT_TRUE (cache.contains ("c"));
    EXPECT_EQ (cache.getSize(), 128u);

    // The first image of a key stays, and is counted once.
    cache.addImage ("a", fourByFour (juce::Colours::white));
    // Adding under a key that is present changes nothing: the picture stays red and the size stays
    // 128, not 192.
    EXPECT_EQ (cache.getImage ("a").getPixelAt (0, 0), juce::Colours::red);
    EXPECT_EQ (cache.getSize(), 128u);
    EXPECT_FALSE (cache.getImage ("b").isValid());

    // Emptied, it keeps its budget from a clean count.
    cache.clear();
    EXPECT_EQ (cache.getNumImages(), 0u);
    EXPECT_EQ (cache.getSize(), 0u);
    for (const auto* key : { "d", "e", "f" })
        cache.addImage (key, fourByFour (juce::Colours::red));
    // Three images of 64 bytes exceed 150, so "d", the oldest, goes and 128 remain. Had clear()
    // left the old 128 in the count, images would be evicted too early here.
    EXPECT_EQ (cache.getSize(), 128u);
    EXPECT_FALSE (cache.contains ("d"));

    // Larger than the whole budget: kept while it is the only one.
    gui::ImageCache small (10);
    small.addImage ("big", fourByFour (juce::Colours::red));
    EXPECT_TRUE (small.contains ("big"));
    small.addImage ("next", fourByFour (juce::Colours::red));
    // The newcomer is taken in and pushes "big" out, rather than being refused for its size. The
    // cache therefore stays above its budget of 10 with one image in it.
    EXPECT_EQ (small.getNumImages(), 1u);
    EXPECT_TRUE (small.contains ("next"));
}

// Four bytes per pixel for ARGB, three for RGB and one for a single channel: 50 pixels make 200,
// 150 and 50. Padding at the end of rows is not counted, and a null image is 0.
TEST (ImageCache, SizesAreWidthTimesHeightTimesBytesPerPixel)
{
    EXPECT_EQ (gui::ImageCache::getImageSize (juce::Image (juce::Image::ARGB, 10, 5, true)), 200u);
    EXPECT_EQ (gui::ImageCache::getImageSize (juce::Image (juce::Image::RGB, 10, 5, true)), 150u);
    EXPECT_EQ (gui::ImageCache::getImageSize (juce::Image (juce::Image::SingleChannel, 10, 5, true)), 50u);
    EXPECT_EQ (gui::ImageCache::getImageSize (juce::Image()), 0u);
    // 10485760 is 10 x 1024 x 1024 bytes. Unlike the resource cache, this one has a limit and
    // evicts.
    EXPECT_EQ (gui::CabinetImageCache::getInstance().getCapacity(), 10485760u);
    EXPECT_EQ (&gui::CabinetImageCache::getInstance(), &gui::CabinetImageCache::getInstance());
}

// The handler keeps a type for each component because the cursor of a component does not always
// tell it: one type is replaced by a picture. Entries must go with their components, or the
// handler would hold stale addresses.
TEST (MouseCursorHandler, RemembersCursorTypesUntilTheComponentGoes)
{
    GuiTestEnvironment env;
    // Written before the handler is made, so the picture is there whenever the handler looks for
    // it.
    env.writeImage ("ui/default/mouse/mouse_wheel_cursor.png", testsupport::makeImage (32, 32, juce::Colours::white));
    gui::MouseCursorHandler handler;
    ASSERT_TRUE (handler.getWheelCursorImage().isValid());

    auto component = std::make_unique<juce::Component>();
    EXPECT_FALSE (handler.getRegisteredType (*component).has_value());
    handler.registerAndSetMouseCursor (*component, juce::MouseCursor::PointingHandCursor);
    EXPECT_EQ (component->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    handler.registerAndSetMouseCursor (*component, juce::MouseCursor::UpDownResizeCursor);
    // The handler remembers the type that was asked for, although the cursor set on the component
    // is a picture. A second registration replaces the first.
    EXPECT_EQ (handler.getRegisteredType (*component), juce::MouseCursor::UpDownResizeCursor);
    // The wheel picture, not the system's arrow.
    EXPECT_NE (component->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));
    handler.registerAndSetMouseCursor (*component, juce::MouseCursor::NormalCursor);
    EXPECT_EQ (component->getMouseCursor(), juce::MouseCursor());

    // Only the replaceable types give way.
    EXPECT_FALSE (handler.registerUnlessSet (*component, juce::MouseCursor::PointingHandCursor, { juce::MouseCursor::DraggingHandCursor }));
    // The remembered type is NormalCursor at this point. The call above listed only
    // DraggingHandCursor as replaceable and was refused; this one lists NormalCursor and goes
    // through.
    EXPECT_TRUE (handler.registerUnlessSet (*component, juce::MouseCursor::PointingHandCursor, { juce::MouseCursor::NormalCursor }));
    EXPECT_EQ (handler.getRegisteredType (*component), juce::MouseCursor::PointingHandCursor);

    // Kept for the comparison below and not used to reach the component, which is destroyed next.
    const auto* address = component.get();
    component.reset();
    auto another = std::make_unique<juce::Component>();
    // The allocator may or may not give the same address again, so this check runs only when it
    // does. The count after it holds in both cases.
    if (another.get() == address)
    {
        EXPECT_FALSE (handler.getRegisteredType (*another).has_value()); // a new component at the same address
    }
    EXPECT_EQ (handler.getNumRegistered(), 0u);
}

TEST (ResourceManagerInitializer, OpensThePackBesideTheProgram)
{
    GuiTestEnvironment env;
    testsupport::TempFolder install;
    testsupport::TempFolder resources;
    resources.writeFile ("config/x.txt", "x");
    install.getChildFile ("bin").createDirectory();
    ASSERT_EQ (respack::writeResourcePack (resources.getFolder(), install.getChildFile ("bin/Orrinet.dat")), "");

    // No file exists at the program path given here. The folder and the name alone lead to the
    // pack, bin/Orrinet.dat.
    EXPECT_TRUE (gui::ResourceManagerInitializer::initialize ("Orrinet", install.getChildFile ("bin/Orrinet")));
    EXPECT_EQ (textOf (common::ResourceManager::instance().getResource ("config/x.txt")), "x");
}

// Start-up must not block on the message box: initialize() returns false at once, and the box
// appears when the message loop runs. Work that should follow the user's answer is handed to
// callWhenWarningAnswered().
TEST (ResourceManagerInitializer, WithoutResourcesWarnsTheUserWithoutWaiting)
{
    // Message boxes are made by the look-and-feel, which hears their texts.
    struct Recording : juce::LookAndFeel_V4
    {
        // Notes the text and then lets the base class build the box, so a real window comes up
        // that the test can find and answer.
        juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& b1,
                                              const juce::String& b2, const juce::String& b3, juce::MessageBoxIconType icon,
                                              int numButtons, juce::Component* associated) override
        {
            texts.add (title + " | " + message);
            return LookAndFeel_V4::createAlertWindow (title, message, b1, b2, b3, icon, numButtons, associated);
        }
        juce::StringArray texts;
    } lookAndFeel;
    // The look-and-feel is a local object that JUCE refers to by pointer. It is set before
    // initialize() asks for a box and taken out again at the end, before it is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    GuiTestEnvironment env;
    testsupport::TempFolder install;
    // A resource folder near the program is not taken.
    install.writeFile ("Resources/config/x.txt", "x");

    // No pack lies beside the program path, and loose files under Resources do not count in its
    // place.
    EXPECT_FALSE (gui::ResourceManagerInitializer::initialize ("Orrinet", install.getChildFile ("bin/Orrinet")));
    EXPECT_TRUE (common::ResourceManager::instance().getResource ("config/x.txt").isEmpty());

    // The call returned before the box came up.
    juce::AlertWindow* box = nullptr;
    // The box is a window of its own on the desktop, so it is searched for among the top-level
    // components while the loop runs.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&]
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                box = alert;
        return box != nullptr;
    }));
    EXPECT_EQ (lookAndFeel.texts, juce::StringArray ("Configuration Error | Cannot find resources"));
    EXPECT_EQ (box->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (box->getNumButtons(), 1);

    // What waits for the warning runs once it is answered, once, from the message loop.
    EXPECT_TRUE (gui::ResourceManagerInitializer::isWarningShowing());
    // Records the order of the calls, which must be the order in which they were handed in.
    std::vector<juce::String> order;
    gui::ResourceManagerInitializer::callWhenWarningAnswered ([&] { order.push_back ("first"); });
    gui::ResourceManagerInitializer::callWhenWarningAnswered ([&] { order.push_back ("second"); });
    // Lets queued messages through first, so a call posted too early would have run by the time
    // the order is checked.
    testsupport::drainMessageQueue();
    EXPECT_TRUE (order.empty()) << "ran while the warning was up";
    // Ends the box as a press of its button would.
    box->exitModalState (0);
    // Gives the box time to leave the desktop. The result is not used; the check after it decides
    // whether the calls came.
    testsupport::runMessageLoopUntil ([] { return juce::Desktop::getInstance().getNumComponents() == 0; }, 2000);
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return order.size() == 2; }, 2000));
    EXPECT_EQ (order, (std::vector<juce::String> { "first", "second" }));
    EXPECT_FALSE (gui::ResourceManagerInitializer::isWarningShowing());
    // Another round of messages, so that a second run of either call would show up in the count.
    testsupport::drainMessageQueue();
    EXPECT_EQ (order.size(), 2u);
    // With no warning up, a call runs at once.
    gui::ResourceManagerInitializer::callWhenWarningAnswered ([&] { order.push_back ("now"); });
    // Checked without running the message loop in between, so the call must have run before
    // callWhenWarningAnswered() returned.
    EXPECT_EQ (order.back(), "now");
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
