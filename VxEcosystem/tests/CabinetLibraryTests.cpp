/*
 * Drives a cabinet library, largely on real files in temporary folders, through reading a folder,
 * finished downloads, hardware reports and meetings with a store. Helpers write entries as the
 * library keeps them: a compressed metadata document beside four pictures, with IR data in a
 * sub-folder for the user. One double offers cabinets as a store, another records the addresses
 * the library asks to load, and the tests then hand results to downloadFinished themselves. Where
 * IR data is stored for a user, the user source is set before initialize. The tests compare
 * statuses, locations, events and the files left behind.
 */
#include <VxEcosystem/CabinetLibrary.h>
#include <VxEcosystem/CatalogueFiles.h>
#include <VxEcosystem/Store.h>

#include "CatalogueFixtures.h"

#include <VxCommon/AsyncURILoader.h>

#include <testsupport/ImageFixtures.h>
#include <testsupport/NamedPipe.h>
#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

#include <optional>

using namespace ecosystem;
using namespace catalogue_test;

namespace
{
// Pictures the views can show; the damaged pictures of the tests are cut from them.
const juce::MemoryBlock front = testsupport::pngBytes (testsupport::makeImage (6, 4, juce::Colours::orange));
// Differs from the front picture in colour only, which is enough to give other bytes, so a test
// can tell which of the two was stored under a name.
const juce::MemoryBlock back = testsupport::pngBytes (testsupport::makeImage (6, 4, juce::Colours::teal));
// The last escape ends at the z because that is no hexadecimal digit. A letter from a to f in its
// place would be read as part of the escape.
const juce::MemoryBlock zel = bytes ("\x01\x02\x03zel");

/** An information file as the store serves it, with the pictures it is given. */
juce::MemoryBlock infoDocument (const juce::String& attributes, bool withFront = true, bool withBack = true)
{
    // The document carries a front and a back picture at most. It has nothing for the .tim and
    // .cim files, so a library that stores it has to fill those in by itself.
    juce::String xml = "<DravonCab Version=\"2\" " + attributes + "><CabDsc>About it</CabDsc><mics><mic name=\"SM57\"/></mics>";
    if (withFront)
        xml << "<Image Data=\"" << hexOf (front) << "\"/>";
    if (withBack)
        xml << "<Image_b Data=\"" << hexOf (back) << "\"/>";
    xml << "</DravonCab>";
    return compressDocument (xml);
}

juce::MemoryBlock zelDocument()
{
    return compressDocument ("<DravonCab Version=\"2\"><Zel Data=\"" + hexOf (zel) + "\"/></DravonCab>");
}

juce::MemoryBlock fileBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

/** Writes a complete library entry: metadata and the four pictures. */
void writeEntry (const testsupport::TempFolder& temp, const juce::String& metaStem, const juce::String& attributes,
                 bool withThumbnail = true, juce::String fileStem = {})
{
    // The two stems can differ because the library leaves ".old" out of a cabinet's name: metadata
    // in "Alpha 4x12.old.cabmeta" belongs to "Alpha 4x12", and the pictures have to carry that
    // shorter name.
    temp.writeFile (metaStem + ".cabmeta", compressDocument ("<DravonCab Version=\"2\" " + attributes + "/>"));
    if (fileStem.isEmpty())
        fileStem = metaStem;
    for (const auto* extension : { ".fim", ".bim", ".cim" })
        temp.writeFile (fileStem + extension, front);
    // An entry without its thumbnail counts as incomplete, and the library holds it Pending after
    // reading the folder.
    if (withThumbnail)
        temp.writeFile (fileStem + ".tim", front);
}

juce::StringArray names (const CabinetLibrary& library)
{
    juce::StringArray result;
    for (const auto* cabinet : library.getCabinets())
        result.add (cabinet->name.get());
    return result;
}

// Counts from the moment it is registered. Several tests register it after initialize, so that the
// event of the loading itself is not in their numbers.
struct EventCounter : common::Observer<CabinetLibrary::LibraryUpdatedEvent>
{
    common::observer::ObserveResult observe (const CabinetLibrary::LibraryUpdatedEvent&) override
    {
        ++count;
        return {};
    }
    int count = 0;
};

CatalogueUser loggedIn (const juce::String& login)
{
    return { 1, login };
}

/** A store that offers the named cabinets and nothing else; the bought ones have their
    whole file on the bought-cabinet server. */
class CatalogueStore : public Store
{
public:
    // Offered names go into the list before bought ones. The library's requests are expected in
    // list order, so the address lists in the tests rely on this.
    explicit CatalogueStore (std::initializer_list<const char*> names, std::initializer_list<const char*> bought = {})
    {
        for (const auto* name : names)
        {
            Store::Cabinet cabinet;
            cabinet.name = name;
            offered.push_back (cabinet);
        }
        for (const auto* name : bought)
        {
            Store::Cabinet cabinet;
            cabinet.name = name;
            cabinet.bought = true;
            // Only bought cabinets carry a file address, and getVxcabURI returns an empty one for
            // everything, so a .vxcab request in the loader's record stems from this field.
            cabinet.fileURI = common::URIInfo ("http://127.0.0.1/bought/" + juce::String (name) + ".vxcab");
            offered.push_back (cabinet);
        }
    }
    const std::list<Store::Cabinet>& getCabinets() const override { return offered; }
    Cart& getCart() override { return cart; }
    common::URIInfo getCartCheckoutURI() override { return {}; }
    common::URIInfo getVxcabURI (const ecosystem::Cabinet*) override { return {}; }
    // The address is built from the cabinet's name alone, which lets the tests spell out the
    // expected requests. Without a cabinet the address is empty.
    common::URIInfo getInfoURI (const ecosystem::Cabinet* cabinet) override
    {
        return cabinet != nullptr ? common::URIInfo ("http://127.0.0.1/info/" + cabinet->name.get() + ".infocab") : common::URIInfo();
    }

private:
    struct NoCart : Cart
    {
        bool addItem (CartItem::ProductId, unsigned int) override { return false; }
    };
    std::list<Store::Cabinet> offered;
    NoCart cart;
};
/** The asynchronous loader as a service: it notes what it is asked for and loads nothing. */
struct RecordingLoader : common::AsyncURILoader
{
    // The library finds this loader through the service key. Scopes nest, so the one pushed here
    // has to be popped before those pushed earlier. Tests declare the loader after the reference
    // services, and the reverse order of destruction takes care of it.
    RecordingLoader()
    {
        common::ServiceLocator::instance().pushScope();
        common::ServiceLocator::instance().registerServiceInstance<common::AsyncURILoader> (serviceKey, this, false);
    }
    ~RecordingLoader() override { common::ServiceLocator::instance().popScope(); }

    // The observer is dropped and never called back. A requested download therefore stays pending
    // in the library until the test itself calls downloadFinished with the same address.
    void request (const common::URIInfo& uri, common::Observer<common::URILoadedEvent>*, common::ProgressBar*) override
    {
        requested.add (uri.getURI());
    }
    void request (const juce::URL& url, bool, juce::String, common::Observer<common::URILoadedEvent>*, common::ProgressBar*) override
    {
        requested.add (url.toString (true));
    }
    common::Subject<common::AsyncURILoaderEvent>& getEventSubject() override { return events; }
    // Nothing completes here, so this is the number of requests since the list was last cleared,
    // including those a test has already answered.
    int getNumberOfPendingDownloads() override { return requested.size(); }

    juce::StringArray requested;
    common::Subject<common::AsyncURILoaderEvent> events;
};
} // namespace

TEST (DefaultCabinetLibrary, LoadsAFolderInDisplayOrder)
{
    ReferenceServices services;
    testsupport::TempFolder temp;
    // Guitar (id 0) ranks after Bass (id 1); 4x12 (size 0) after 1x12 (size 2).
    writeEntry (temp, "Alpha 4x12.old", "Instrument=\"0\" Size=\"0\"", true, "Alpha 4x12");
    writeEntry (temp, "Zulu 1x12", "Instrument=\"0\" Size=\"2\"", false);
    writeEntry (temp, "Bass Box", "Instrument=\"1\" Size=\"0\"");
    // An unreadable metadata file is passed over: initialize below still succeeds and the other
    // three cabinets are listed.
    temp.writeFile ("broken.cabmeta", bytes ("not a document"));

    DefaultCabinetLibrary library;
    ASSERT_TRUE (library.initialize (temp.getFolder()));
    // By name alone Alpha would come first. The bass cabinet leads through its instrument, and of
    // the two guitar cabinets the 1x12 comes before the 4x12.
    EXPECT_EQ (names (library), juce::StringArray ({ "Bass Box", "Zulu 1x12", "Alpha 4x12" }));

    std::set<int> ids;
    for (const auto* cabinet : library.getCabinets())
    {
        ids.insert (cabinet->id.get().getValue());
        EXPECT_EQ (library.getCabinet (cabinet->id.get()), cabinet);
        EXPECT_EQ (library.getCabinet (cabinet->name.get()), cabinet);
    }
    // The set drops duplicates, so a size of three shows that the three ids differ.
    EXPECT_EQ (ids.size(), 3u);
    EXPECT_EQ (library.getCabinet ("Zulu 1x12")->status.get(), Cabinet::Status::Pending);
    // All its files are there, yet reading the folder leaves the status open. In later tests it is
    // the meeting with the store that makes such a cabinet Ready.
    EXPECT_EQ (library.getCabinet ("Bass Box")->status.get(), Cabinet::Status::Undef);
    // Its files are checked under the cabinet's name, and there is no "Alpha 4x12.cabmeta".
    EXPECT_EQ (library.getCabinet ("Alpha 4x12")->status.get(), Cabinet::Status::Pending);
    // The look-up by name respects case, and an unknown name or id gives null.
    EXPECT_EQ (library.getCabinet ("alpha 4x12"), nullptr);
    EXPECT_EQ (library.getCabinet (EntryId (99)), nullptr);
}

/** A named pipe among the library's files is passed over unopened, as a folder of that name
    is: an open would wait on it for ever, at the start. */
TEST (DefaultCabinetLibrary, ANamedPipeAmongTheFilesIsPassedOverUnopened)
{
    ReferenceServices services;
    testsupport::TempFolder temp;
    writeEntry (temp, "Bass Box", "Instrument=\"1\" Size=\"0\"");
    const testsupport::NamedPipe pipe (temp.getChildFile ("Piped 2x12.cabmeta"));

    DefaultCabinetLibrary library;
    ASSERT_TRUE (library.initialize (temp.getFolder()));
    EXPECT_EQ (names (library), juce::StringArray ({ "Bass Box" }));
    // Zero readers let go means that the pipe was not opened even for a moment. Comparing the
    // names alone would not show that.
    EXPECT_EQ (pipe.getReadersLetGo(), 0);
    EXPECT_TRUE (pipe.isStillThere());
}

TEST (DefaultCabinetLibrary, TwoFilesWithOneNameGetDistinctIds)
{
    testsupport::TempFolder temp;
    writeEntry (temp, "Alpha", "");
    // The ".old" is left out of the name, so both cabinets are called "Alpha" and a look-up by
    // name cannot tell them apart. The id has to.
    writeEntry (temp, "Alpha.old", "");
    DefaultCabinetLibrary library;
    ASSERT_TRUE (library.initialize (temp.getFolder()));
    ASSERT_EQ (library.getCabinets().size(), 2u);
    EXPECT_NE (library.getCabinets()[0]->id.get(), library.getCabinets()[1]->id.get());
    EXPECT_NE (library.getCabinet (library.getCabinets()[0]->id.get()), library.getCabinet (library.getCabinets()[1]->id.get()));

    // Ids given out after loading must also stay clear of those given out during it.
    auto* added = library.createEmptyCabinet ("Beta");
    for (const auto* cabinet : library.getCabinets())
        if (cabinet != added)
        {
            EXPECT_NE (cabinet->id.get(), added->id.get());
        }
}

TEST (DefaultCabinetLibrary, OrderWithoutInstrumentOrSizeIsByName)
{
    ReferenceServices services;
    DefaultCabinetLibrary library;
    // A negative number leaves the property unset. That is a different case from a number the
    // services do not know, such as instrument 7, whose look-up result is still set.
    auto make = [&] (const char* name, int instrument, int size)
    {
        auto cabinet = std::make_unique<Cabinet>();
        cabinet->name.set (name);
        if (instrument >= 0)
            cabinet->instrument.set (services.instruments.getInstrumentById (EntryId (instrument)));
        if (size >= 0)
            cabinet->size.set (services.sizes.getCabinetSizeWithId (EntryId (size)));
        library.addCabinet (std::move (cabinet));
    };
    // Added in the reverse of the expected order, so the library has to sort the two itself. Their
    // names differ in case only, and the capital comes first.
    make ("b guitar", 0, 0);
    make ("B guitar", 0, 0);
    make ("Bass Combo", 1, 3);
    make ("Unsized", 0, -1);
    make ("Alien", 7, 0); // unknown instrument: ranked after the known ones
    // Bass Combo leads through its instrument, then come the two guitar cabinets with a size.
    // Unsized has a known instrument but no size and ends up last, where its name would put it
    // too.
    EXPECT_EQ (names (library), juce::StringArray ({ "Bass Combo", "B guitar", "b guitar", "Alien", "Unsized" }));
}

TEST (DefaultCabinetLibrary, MissingFolderAndClear)
{
    testsupport::TempFolder temp;
    writeEntry (temp, "Alpha", "");
    DefaultCabinetLibrary library;
    EventCounter events;
    // Registered before the first initialize on purpose: loading a folder that does not exist
    // fails, but still publishes one event.
    library.getLibraryUpdatedEventSubject().registerObserver (&events);

    LogRecorder log;
    EXPECT_FALSE (library.initialize (temp.getChildFile ("missing")));
    EXPECT_TRUE (log.contains (common::Logger::Error, "missing doesn't exist"));
    EXPECT_EQ (events.count, 1);

    ASSERT_TRUE (library.initialize (temp.getFolder()));
    EXPECT_EQ (events.count, 2);
    EXPECT_EQ (library.getCabinets().size(), 1u);
    // The argument decides only about the event. The cabinets and the folder are forgotten either
    // way.
    library.clear (false);
    EXPECT_EQ (events.count, 2);
    EXPECT_TRUE (library.getCabinets().empty());
    EXPECT_EQ (library.getLibraryFolder(), juce::File());
    // The library is already empty here, and the event is published all the same.
    library.clear (true);
    EXPECT_EQ (events.count, 3);
}

TEST (DefaultCabinetLibrary, FinishedDownloadWritesTheLibraryFiles)
{
    ReferenceServices services;
    testsupport::TempFolder temp;
    DefaultCabinetLibrary library;
    // The login is in mixed case, while the folder expected further down is the digest of its
    // lower-case form.
    library.setUserSource ([] { return loggedIn ("Player@Example.com"); });
    ASSERT_TRUE (library.initialize (temp.getFolder()));
    EventCounter events;
    library.getLibraryUpdatedEventSubject().registerObserver (&events);

    auto* cabinet = library.createEmptyCabinet ("Gamma 2x12");
    EXPECT_EQ (cabinet->status.get(), Cabinet::Status::Pending);
    EXPECT_EQ (cabinet->heightInPx.get(), 188);
    // Two addresses now wait for the same cabinet. Its final status and the library event are due
    // when the second of them has been answered.
    library.addPendingDownload ("http://127.0.0.1/cab/Gamma 2x12.infocab", *cabinet);
    library.addPendingDownload ("http://127.0.0.1/cab/Gamma 2x12.vxcab", *cabinet);

    LogRecorder log;
    // The first of two answers: the status stays Pending and no event goes out, because the IR
    // data has yet to come.
    library.downloadFinished ("http://127.0.0.1/cab/Gamma 2x12.infocab",
                              infoDocument ("Instrument=\"0\" Size=\"1\" HauteurCm=\"70\""), true);
    EXPECT_EQ (events.count, 0);
    EXPECT_EQ (cabinet->status.get(), Cabinet::Status::Pending);
    // An address that nobody registered is ignored. It must not be taken for the second answer, or
    // the cabinet would be finished without its IR data.
    library.downloadFinished ("http://127.0.0.1/unknown.vxcab", zelDocument(), true);
    EXPECT_EQ (events.count, 0);
    library.downloadFinished ("http://127.0.0.1/cab/Gamma 2x12.vxcab", zelDocument(), true);
    EXPECT_EQ (events.count, 1);
    EXPECT_EQ (cabinet->status.get(), Cabinet::Status::Ready);

    // Pictures hold the document's bytes; missing ones fall back to the front picture.
    EXPECT_EQ (fileBytes (temp.getChildFile ("Gamma 2x12.fim")), front);
    EXPECT_EQ (fileBytes (temp.getChildFile ("Gamma 2x12.bim")), back);
    EXPECT_EQ (fileBytes (temp.getChildFile ("Gamma 2x12.tim")), front);
    EXPECT_EQ (fileBytes (temp.getChildFile ("Gamma 2x12.cim")), front);
    // One warning for each picture that the document does not have, the thumbnail and the .cim
    // picture. Both were replaced by the front picture above.
    EXPECT_EQ (log.count (common::Logger::Warning), 2);

    // The metadata file is the stripped document: zlib around UTF-8 with a final zero byte.
    juce::MemoryBlock meta;
    ASSERT_TRUE (catalogue_files::inflateZlib (fileBytes (temp.getChildFile ("Gamma 2x12.cabmeta")), meta));
    EXPECT_EQ (meta[meta.getSize() - 1], 0);
    const auto text = catalogue_files::textFromBytes (meta);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // The search text also matches the back picture's element, Image_b, so this shows that both
    // pictures were taken out before the metadata was written.
    EXPECT_FALSE (text.contains ("Image"));
    EXPECT_TRUE (text.contains ("CabDsc"));

    const auto zelFile = temp.getFolder().getChildFile (catalogue_files::loginDigest ("player@example.com")).getChildFile ("Gamma 2x12.zel");
    EXPECT_EQ (fileBytes (zelFile), zel);
    EXPECT_EQ (cabinet->zelUri.get().getURI(), "file://" + zelFile.getFullPathName());
    EXPECT_TRUE (cabinet->zelUri.get().isValid());
    EXPECT_EQ (library.getCabinetImageURI (*cabinet, Cabinet::Back),
               "file://" + temp.getChildFile ("Gamma 2x12.bim").getFullPathName());

    // Reading the folder back gives the same cabinet.
    DefaultCabinetLibrary reread;
    // The same login in another case. It has to lead to the same folder, or the IR data stored
    // above would not be found again.
    reread.setUserSource ([] { return loggedIn ("player@example.com"); });
    ASSERT_TRUE (reread.initialize (temp.getFolder()));
    auto* again = reread.getCabinet ("Gamma 2x12");
    ASSERT_NE (again, nullptr);
    for (const auto& [name, property] : cabinet->getProperties())
    {
        // The information document holds none of these four. They come from the library object and
        // its run, so a second library may well have other values.
        if (juce::StringArray ({ "id", "status", "location", "zelUri" }).contains (name))
            continue;
        EXPECT_EQ (again->getProperty (name)->isDefined(), property->isDefined()) << name;
        EXPECT_EQ (again->getProperty (name)->toString(), property->toString()) << name;
    }
    // Both libraries resolve their references through the same services, so the values can be
    // compared directly and not just as text.
    EXPECT_EQ (again->instrument.get(), cabinet->instrument.get());
    EXPECT_EQ (again->size.get(), cabinet->size.get());
    EXPECT_EQ (again->microphones.get(), cabinet->microphones.get());
    EXPECT_TRUE (reread.validateCabinetFiles (*again, true));
}

TEST (DefaultCabinetLibrary, FailedDownloadsEndTheWaitWithoutSaving)
{
    testsupport::TempFolder temp;
    DefaultCabinetLibrary library;
    ASSERT_TRUE (library.initialize (temp.getFolder()));
    EventCounter events;
    library.getLibraryUpdatedEventSubject().registerObserver (&events);

    auto* cabinet = library.createEmptyCabinet ("Delta");
    library.addPendingDownload ("u/Delta.infocab", *cabinet);
    library.addPendingDownload ("u/Delta.vxcab", *cabinet);
    library.downloadFinished ("u/Delta.infocab", {}, false);
    // One failed download is enough to make the cabinet Unavailable, even though the other is
    // still on its way.
    EXPECT_EQ (cabinet->status.get(), Cabinet::Status::Unavailable);
    library.downloadFinished ("u/Delta.vxcab", zelDocument(), true);
    // The single event follows the last answer, not the failure. That last answer brought good
    // data, but the folder is still empty below, because nothing is saved once a part has failed.
    EXPECT_EQ (events.count, 1);
    EXPECT_EQ (library.getPendingDownloadCount (*cabinet), 0);
    EXPECT_EQ (temp.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    // Without a picture file the library gives the address of a built-in picture, so a view always
    // has something to show for this cabinet.
    EXPECT_EQ (library.getCabinetImageURI (*cabinet, Cabinet::Front), "resource://cabinets/default_front.png");

    // Without a front picture: metadata only, no picture, Unavailable.
    auto* noPicture = library.createEmptyCabinet ("Epsilon");
    // The query is part of the address. Pending downloads are found by their address, so the
    // answer has to repeat it exactly.
    library.addPendingDownload ("u/Epsilon.infocab?x=1", *noPicture);
    library.downloadFinished ("u/Epsilon.infocab?x=1", infoDocument ("", false, false), true);
    EXPECT_EQ (noPicture->status.get(), Cabinet::Status::Unavailable);
    // The metadata is still written when the document has no front picture. The cabinet is
    // Unavailable because there is nothing the other pictures could be taken from either.
    EXPECT_TRUE (temp.getChildFile ("Epsilon.cabmeta").existsAsFile());
    EXPECT_FALSE (temp.getChildFile ("Epsilon.fim").exists());
}

TEST (DefaultCabinetLibrary, NobodyLoggedInMeansNoIrDataFolder)
{
    testsupport::TempFolder temp;
    // Lies directly in the library folder. With a user logged in, initialize would move it into
    // that user's folder; without one it has to stay.
    const auto oldZel = temp.writeFile ("Alpha.zel", zel);
    DefaultCabinetLibrary library;
    ASSERT_TRUE (library.initialize (temp.getFolder()));
    EXPECT_EQ (library.getZelFolder(), juce::File());
    EXPECT_TRUE (oldZel.existsAsFile());

    auto* cabinet = library.createEmptyCabinet ("Alpha");
    LogRecorder log;
    EXPECT_FALSE (library.saveCabinetZel (*cabinet, zelDocument(), {}));
    EXPECT_EQ (cabinet->status.get(), Cabinet::Status::Unavailable);
    // With no folder to put in front, a bare file name would resolve against the working
    // directory, so this makes sure that nothing was written there.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("Alpha.zel").exists());

    // A named sub-folder does not need a user.
    auto* preview = library.createEmptyCabinet ("Beta");
    // A sub-folder given by name takes the place of the user's folder, so the same call succeeds
    // with nobody logged in.
    EXPECT_TRUE (library.saveCabinetZel (*preview, zelDocument(), "previews"));
    EXPECT_EQ (fileBytes (temp.getChildFile ("previews/Beta.zel")), zel);
}

TEST (DefaultCabinetLibrary, LoginFolderIsCaseInsensitiveAndMigratesOldIrData)
{
    testsupport::TempFolder temp;
    temp.writeFile ("Alpha.zel", zel);
    DefaultCabinetLibrary library;
    // No user folder exists yet. The initialize below has to create it and move the IR data found
    // in the library folder into it.
    library.setUserSource ([] { return CatalogueUser { 4, "Player@Example.COM" }; });
    LogRecorder log;
    ASSERT_TRUE (library.initialize (temp.getFolder()));
    const auto expected = temp.getChildFile (catalogue_files::loginDigest ("player@example.com"));
    EXPECT_EQ (library.getZelFolder(), expected);
    EXPECT_EQ (fileBytes (expected.getChildFile ("Alpha.zel")), zel);
    EXPECT_FALSE (temp.getChildFile ("Alpha.zel").exists());
    EXPECT_TRUE (log.contains (common::Logger::Information, "Migrating zel files"));

    // The number and the login both change here. After the next initialize there is no IR data
    // folder, just as with nobody logged in.
    library.setUserSource ([] { return CatalogueUser { 2, "guest" }; });
    ASSERT_TRUE (library.initialize (temp.getFolder()));
    EXPECT_EQ (library.getZelFolder(), juce::File());
}

TEST (DefaultCabinetLibrary, UnsafeNamesNeverLeaveTheLibraryFolder)
{
    testsupport::TempFolder temp;
    // The library folder lies one level down, so that a name leading out of it ends up in the
    // temporary folder, where the test can see it.
    const auto folder = temp.getChildFile ("Cabinets");
    ASSERT_TRUE (folder.createDirectory());
    DefaultCabinetLibrary library;
    library.setUserSource ([] { return loggedIn ("a@b.cd"); });
    ASSERT_TRUE (library.initialize (folder));
    // A document beside the library folder that a "../x" name would reach.
    temp.writeFile ("x.cabmeta", compressDocument ("<DravonCab Version=\"2\"/>"));

    LogRecorder log;
    // The first two names lead out of the folder. The third would stay inside, but in a
    // sub-folder, and is refused as well.
    library.addOrUpdateCabinetsFromHardware ({ { "../x", {} }, { "..", {} }, { "a/b", {} } });
    for (const auto* name : { "../x", "..", "a/b" })
    {
        auto* cabinet = library.getCabinet (name);
        ASSERT_NE (cabinet, nullptr) << name;
        EXPECT_EQ (cabinet->status.get(), Cabinet::Status::Unavailable) << name;
        EXPECT_EQ (cabinet->location.get(), Cabinet::Location::Hardware) << name;
        EXPECT_EQ (cabinet->heightInCm.get(), 75) << name; // created empty, not read from outside
    }

    auto* cabinet = library.getCabinet ("../x");
    // The following calls try each way in which data gets written: a finished download, saving the
    // information and saving IR data.
    library.addPendingDownload ("s/../x.infocab", *cabinet);
    library.downloadFinished ("s/../x.infocab", infoDocument (""), true);
    EXPECT_FALSE (library.saveCabinetData (*cabinet, infoDocument ("")));
    EXPECT_FALSE (library.saveCabinetZel (*cabinet, zelDocument(), {}));
    // The cabinet's name is fine here and the sub-folder is the part that leads outside. It has to
    // be checked as names are.
    EXPECT_FALSE (library.saveCabinetZel (*library.createEmptyCabinet ("ok"), zelDocument(), "../up"));
    EXPECT_TRUE (log.contains (common::Logger::Error, "unavailable"));

    // Only the library folder and the per-user folder were created; nothing beside them.
    EXPECT_EQ (temp.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    EXPECT_FALSE (temp.getChildFile ("x.fim").exists());
    EXPECT_FALSE (temp.getChildFile ("up").exists());
    // The search goes through sub-folders but reports files only, so an empty folder for the user
    // is accepted and any file at all fails the test.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        ADD_FAILURE() << entry.getFile().getFullPathName();
}

TEST (DefaultCabinetLibrary, HardwareReports)
{
    ReferenceServices services;
    testsupport::TempFolder temp;
    DefaultCabinetLibrary library;
    ASSERT_TRUE (library.initialize (temp.getFolder()));
    // Stored after the library was loaded: read from the folder when the unit reports it.
    writeEntry (temp, "OnDisk", "Instrument=\"0\" Size=\"0\" HauteurCm=\"60\"");
    EventCounter events;
    library.getLibraryUpdatedEventSubject().registerObserver (&events);

    const auto* sm57 = services.microphones.getMicrophoneWithAlias ("SM57");
    // Three paths in one report: OnDisk is read from the folder, New is created, and the second
    // New updates the cabinet just created.
    library.addOrUpdateCabinetsFromHardware ({ { "OnDisk", { sm57 } }, { "New", { nullptr, sm57 } }, { "New", { sm57 } } });
    // One event for each reported entry, the repeated name included, although only two cabinets
    // come out of it.
    EXPECT_EQ (events.count, 3);
    EXPECT_EQ (library.getCabinets().size(), 2u);
    auto* created = library.getCabinet ("New");
    EXPECT_EQ (created->status.get(), Cabinet::Status::Pending);
    // The null of the first report is gone and the microphone is listed once, so the second report
    // did not simply add to the first.
    EXPECT_EQ (created->microphones.get(), MicrophoneListProperty::List ({ sm57 }));
    EXPECT_EQ (library.getCabinet ("OnDisk")->location.get(), Cabinet::Location::Hardware);
    // The height comes from the file. A cabinet created empty would have 75 here.
    EXPECT_EQ (library.getCabinet ("OnDisk")->heightInCm.get(), 60);

    // An empty report means that the unit holds none of them. The cabinets stay in the library,
    // but go back to the computer, and no event is published for that.
    library.addOrUpdateCabinetsFromHardware ({});
    EXPECT_EQ (events.count, 3);
    for (const auto* cabinet : library.getCabinets())
        EXPECT_EQ (cabinet->location.get(), Cabinet::Location::Computer);
}

TEST (DefaultCabinetLibrary, CabinetsWhoseDataIsHereBecomeComputerCabinetsWithTheStore)
{
    // Read back from the folder a cabinet has no location; once the library meets the store,
    // one whose files and IR data are all here is the computer's, whatever the catalogue says.
    struct Case { const char* what; std::initializer_list<const char*> catalogue; Cabinet::Location owned, noData, noThumbnail; };
    // Each row gives the catalogue and the locations expected after the meeting. The lists live as
    // long as this array does; a Case copied out of it would refer to list storage that ends with
    // the array.
    const Case cases[] = {
        { "empty catalogue", {}, Cabinet::Location::Computer, Cabinet::Location::Undef, Cabinet::Location::Undef },
        { "offered by the store", { "Owned", "NoData", "NoThumbnail" }, Cabinet::Location::Computer, Cabinet::Location::Store,
          Cabinet::Location::Store },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ReferenceServices services;
        testsupport::TempFolder temp;
        writeEntry (temp, "Owned", "Instrument=\"0\" Size=\"0\"");
        writeEntry (temp, "NoData", "Instrument=\"0\" Size=\"0\"");
        writeEntry (temp, "NoThumbnail", "Instrument=\"0\" Size=\"0\"", false);
        DefaultCabinetLibrary library;
        library.setUserSource ([] { return loggedIn ("player"); });
        ASSERT_TRUE (library.initialize (temp.getFolder()));
        // The IR data is written after initialize because its path contains the user's folder.
        // Each of the other two cabinets now lacks exactly one thing: NoData its IR data,
        // NoThumbnail one picture.
        for (const auto* name : { "Owned", "NoThumbnail" })
            ASSERT_TRUE (library.getZelFileName (*library.getCabinet (name), {}).replaceWithData (zel.getData(), zel.getSize()));
        for (const auto* cabinet : library.getCabinets())
            EXPECT_EQ (cabinet->location.get(), Cabinet::Location::Undef) << cabinet->name.get();

        CatalogueStore store (c.catalogue);
        library.synchronizeWithStore (store, nullptr);
        EXPECT_EQ (library.getCabinet ("Owned")->location.get(), c.owned);
        EXPECT_EQ (library.getCabinet ("Owned")->status.get(), Cabinet::Status::Ready);
        // Neither incomplete cabinet becomes the computer's. They stay without a location when the
        // catalogue is empty and are the store's when it offers them.
        EXPECT_EQ (library.getCabinet ("NoData")->location.get(), c.noData);
        EXPECT_EQ (library.getCabinet ("NoThumbnail")->location.get(), c.noThumbnail);
    }
}

TEST (DefaultCabinetLibrary, ABoughtCabinetComesWholeIntoTheUsersFolderAndIsTheComputers)
{
    ReferenceServices services;
    RecordingLoader loader;
    testsupport::TempFolder temp;
    DefaultCabinetLibrary library;
    library.setUserSource ([] { return loggedIn ("player"); });
    ASSERT_TRUE (library.initialize (temp.getFolder()));

    CatalogueStore store ({ "Offered" }, { "Bought" });
    library.synchronizeWithStore (store, nullptr);
    auto* bought = library.getCabinet ("Bought");
    ASSERT_NE (bought, nullptr);
    // The purchase alone makes it a computer cabinet, before a single byte has arrived. The
    // Pending status is what tells that its data is still awaited.
    EXPECT_EQ (bought->location.get(), Cabinet::Location::Computer);
    EXPECT_EQ (bought->status.get(), Cabinet::Status::Pending);
    EXPECT_EQ (library.getCabinet ("Offered")->location.get(), Cabinet::Location::Store);
    EXPECT_EQ (loader.requested, juce::StringArray ({ "http://127.0.0.1/info/Offered.infocab", "http://127.0.0.1/info/Bought.infocab",
                                                      "http://127.0.0.1/bought/Bought.vxcab" }))
        << "a store cabinet's information; a bought one's information and whole file";

    // The information brings the metadata and the pictures. For a cabinet that is only offered
    // that would be enough, but a bought one also waits for its IR data.
    library.downloadFinished ("http://127.0.0.1/info/Bought.infocab", infoDocument ("Instrument=\"0\" Size=\"0\""), true);
    EXPECT_EQ (bought->status.get(), Cabinet::Status::Pending) << "its IR data is still on the way";
    library.downloadFinished ("http://127.0.0.1/bought/Bought.vxcab", zelDocument(), true);
    EXPECT_EQ (bought->status.get(), Cabinet::Status::Ready);
    EXPECT_EQ (fileBytes (temp.getFolder().getChildFile (catalogue_files::loginDigest ("player")).getChildFile ("Bought.zel")), zel);
    EXPECT_TRUE (library.validateCabinetFiles (*bought, false));

    // Once here, meeting the store again downloads nothing more of it.
    loader.requested.clear();
    library.synchronizeWithStore (store, nullptr);
    // Only the whole file is checked here. The other cabinet never received its information, so
    // the record is not compared as a whole.
    EXPECT_FALSE (loader.requested.contains ("http://127.0.0.1/bought/Bought.vxcab"));
    EXPECT_EQ (bought->location.get(), Cabinet::Location::Computer);
    EXPECT_EQ (bought->status.get(), Cabinet::Status::Ready);
}

TEST (DefaultCabinetLibrary, APictureThatDoesNotDecodeIsFetchedAgainAtTheNextUpdateAsAMissingOneIs)
{
    // A picture that arrived damaged keeps its file and its time: only decoding it tells, and
    // the update decodes nothing. Once a view has found that it cannot show the picture, the
    // next meeting with the store asks for the cabinet's information again, as for a missing
    // picture, and the whole pictures it brings replace the damaged one. A missing picture
    // leaves the cabinet Pending until they come; one that is there but damaged leaves it Ready
    // and usable meanwhile, the views showing the built-in picture in its place.
    auto badChecksum = front;
    // A PNG ends with an end chunk of 12 bytes: length, type and checksum of 4 each. The byte 13
    // from the end is therefore the last checksum byte of the chunk before it, and flipping it
    // leaves the file's length and structure as they were.
    static_cast<juce::uint8*> (badChecksum.getData())[badChecksum.getSize() - 13] ^= 0xff; // before the end chunk
    struct Damage
    {
        const char* what;
        std::optional<juce::MemoryBlock> bytes; // none: no file at all
    };
    const Damage damages[] = {
        { "no file", std::nullopt },
        { "three bytes", bytes ("abc") },
        { "a file cut short", juce::MemoryBlock (front.getData(), front.getSize() / 2) },
        { "a checksum that does not match", badChecksum },
        { "an empty file", juce::MemoryBlock() },
        { "text", bytes ("<html>Not found</html>") },
    };
    const char* const extensions[] = { ".fim", ".bim", ".tim", ".cim" };
    int count = 0;
    for (const auto& damage : damages)
    {
        // The pictures the views show: front and back.
        const auto kind = count++ % 2 == 0 ? Cabinet::Front : Cabinet::Back;
        // The kinds take turns: the first, third and fifth damage hit the front picture, the
        // others the back picture. Adding or moving a row changes which picture the rows after it
        // are tried on.
        const juce::String extension (kind == Cabinet::Front ? ".fim" : ".bim");
        SCOPED_TRACE (juce::String (damage.what) + " as " + extension);
        ReferenceServices services;
        RecordingLoader loader;
        testsupport::TempFolder temp;
        writeEntry (temp, "Whole", "Instrument=\"0\" Size=\"0\"");
        // All four pictures start out with the front picture's bytes, the .bim file too. Finding
        // the back picture's bytes there at the end shows that the file was really replaced.
        writeEntry (temp, "Damaged", "Instrument=\"0\" Size=\"0\"");
        const auto picture = temp.getChildFile ("Damaged" + extension);
        ASSERT_TRUE (picture.deleteFile());
        if (damage.bytes.has_value()) // JUCE deletes a file it is asked to replace with nothing
        {
            ASSERT_TRUE (picture.create() && picture.appendData (damage.bytes->getData(), damage.bytes->getSize()));
        }

        DefaultCabinetLibrary library;
        ASSERT_TRUE (library.initialize (temp.getFolder()));
        // Reading the folder still goes by the files that are there.
        EXPECT_EQ (library.getCabinet ("Damaged")->status.get(), damage.bytes.has_value() ? Cabinet::Status::Undef : Cabinet::Status::Pending);

        CatalogueStore store ({ "Whole", "Damaged" });
        if (damage.bytes.has_value())
        {
            // The update reads no picture: until a view has failed to show it, a damaged
            // picture counts as whole. The view then shows the built-in picture and says so.
            library.synchronizeWithStore (store, nullptr);
            // Nothing is requested although the picture is damaged: the file exists, and that is
            // all this update goes by.
            EXPECT_TRUE (loader.requested.isEmpty()) << loader.requested.joinIntoString (" ");
            // Ready without any IR data, because the store only offers this cabinet. A bought one
            // would stay Pending here.
            EXPECT_EQ (library.getCabinet ("Damaged")->status.get(), Cabinet::Status::Ready);
            const auto address = library.getCabinetImageURI (*library.getCabinet ("Damaged"), kind);
            ASSERT_EQ (address, "file://" + picture.getFullPathName());
            // A static call: the finding is kept under the picture's address and not in this
            // library object. The address therefore has to be the very text that the library gave
            // out, which the line above makes sure of.
            DefaultCabinetURIProvider::pictureDidNotDecode (address);
        }
        library.synchronizeWithStore (store, nullptr);
        // From here both kinds of damage are treated alike: one request, and none for the cabinet
        // whose files are whole.
        EXPECT_EQ (loader.requested, juce::StringArray ({ "http://127.0.0.1/info/Damaged.infocab" }));
        EXPECT_EQ (library.getCabinet ("Damaged")->status.get(), damage.bytes.has_value() ? Cabinet::Status::Ready : Cabinet::Status::Pending);
        // A damaged picture keeps its own address while the new one is fetched. Where the file is
        // absent the library must give out another address.
        EXPECT_EQ (library.getCabinetImageURI (*library.getCabinet ("Damaged"), kind) == "file://" + picture.getFullPathName(),
                   damage.bytes.has_value());
        EXPECT_EQ (library.getCabinet ("Whole")->status.get(), Cabinet::Status::Ready);

        // The loader only recorded the request, so the test answers it with a complete document
        // under the same address.
        library.downloadFinished ("http://127.0.0.1/info/Damaged.infocab", infoDocument ("Instrument=\"0\" Size=\"0\""), true);
        EXPECT_EQ (library.getCabinet ("Damaged")->status.get(), Cabinet::Status::Ready);
        EXPECT_EQ (fileBytes (picture), extension == ".bim" ? back : front);

        // Whole again, it is not asked for again; the other cabinet's files were left alone.
        loader.requested.clear();
        library.synchronizeWithStore (store, nullptr);
        // The finding about the damaged picture must have been dropped when the new file was
        // written, or the library would go on asking at each update.
        EXPECT_TRUE (loader.requested.isEmpty()) << loader.requested.joinIntoString (" ");
        EXPECT_EQ (library.getCabinet ("Damaged")->status.get(), Cabinet::Status::Ready);
        for (const auto* ext : extensions)
            EXPECT_EQ (fileBytes (temp.getChildFile (juce::String ("Whole") + ext)), front) << ext;
    }
}

TEST (DefaultCabinetLibrary, APictureFetchedAgainLeavesItsCabinetReadyThroughAFailedFetchAndIsAskedForAtALaterUpdate)
{
    // A cabinet whose files and IR data are whole is usable with a damaged picture (the views
    // show the built-in one): fetching the picture again changes nothing of that, whatever the
    // fetch brings. A cabinet that waits for its IR data goes Pending, and Unavailable when its
    // fetch fails, as before.
    ReferenceServices services;
    RecordingLoader loader;
    testsupport::TempFolder temp;
    // All three have complete files and differ in the IR data: Owned has it, Offered has none and
    // needs none, and Bought needs it but has none yet.
    for (const auto* name : { "Owned", "Offered", "Bought" })
        writeEntry (temp, name, "Instrument=\"0\" Size=\"0\"");
    DefaultCabinetLibrary library;
    library.setUserSource ([] { return loggedIn ("player"); });
    ASSERT_TRUE (library.initialize (temp.getFolder()));
    ASSERT_TRUE (library.getZelFileName (*library.getCabinet ("Owned"), {}).replaceWithData (zel.getData(), zel.getSize()));
    CatalogueStore store ({ "Owned", "Offered" }, { "Bought" });

    const auto info = [] (const juce::String& name) { return "http://127.0.0.1/info/" + name + ".infocab"; };
    const auto picture = [&] (const juce::String& name) { return temp.getChildFile (name + ".fim"); };
    // The two cabinets that have to stay Ready throughout. Bought is left out, since its status
    // follows its IR data, and is checked by itself.
    const juce::StringArray refetched ({ "Owned", "Offered" });
    for (const auto* name : { "Owned", "Offered", "Bought" })
    {
        // Three bytes are no picture, but the file still exists. The address given next is in the
        // form that getCabinetImageURI returns, so the library can find the damage under it.
        ASSERT_TRUE (picture (name).replaceWithData ("abc", 3));
        DefaultCabinetURIProvider::pictureDidNotDecode ("file://" + picture (name).getFullPathName());
    }
    // Ready, and so listed, restored and its pictures served from the library folder, as
    // anything that wants a Ready cabinet takes it.
    const auto expectUsable = [&] (const char* when)
    {
        // Runs again after each stage below. The address is checked as well as the status, because
        // a library that fell back to the built-in picture could still report Ready.
        for (const auto& name : refetched)
        {
            const auto* cabinet = library.getCabinet (name);
            EXPECT_EQ (cabinet->status.get(), Cabinet::Status::Ready) << name << " " << when;
            EXPECT_EQ (library.getCabinetImageURI (*cabinet, Cabinet::Front), "file://" + picture (name).getFullPathName()) << name << " " << when;
        }
        EXPECT_EQ (library.getCabinet ("Owned")->location.get(), Cabinet::Location::Computer) << when;
    };

    library.synchronizeWithStore (store, nullptr);
    // The requests follow the store's list. Bought asks for two things, its information for the
    // picture and the whole file for the IR data.
    EXPECT_EQ (loader.requested, juce::StringArray (info ("Owned"), info ("Offered"), info ("Bought"), juce::String ("http://127.0.0.1/bought/Bought.vxcab")));
    EXPECT_EQ (library.getCabinet ("Bought")->status.get(), Cabinet::Status::Pending) << "its IR data is not here";
    expectUsable ("while the fetch runs");
    loader.requested.clear();
    // The downloads are still pending because nothing has answered them. The library must see that
    // and not ask a second time for the same addresses.
    library.synchronizeWithStore (store, nullptr);
    EXPECT_TRUE (loader.requested.isEmpty()) << "asked for once at a time: " << loader.requested.joinIntoString (" ");
    expectUsable ("at an update during the fetch");

    EventCounter events;
    library.getLibraryUpdatedEventSubject().registerObserver (&events);
    // Four failures for three cabinets. The information of Bought fails while its whole file is
    // still awaited, so that failure alone must not publish an event.
    for (const auto* address : { "http://127.0.0.1/info/Owned.infocab", "http://127.0.0.1/info/Offered.infocab",
                                 "http://127.0.0.1/info/Bought.infocab", "http://127.0.0.1/bought/Bought.vxcab" })
        library.downloadFinished (address, {}, false);
    EXPECT_EQ (events.count, 3) << "after each cabinet's last download";
    expectUsable ("after the fetch failed");
    // The contrast to the other two: this one was waiting for its IR data, so a failed download
    // decides its status.
    EXPECT_EQ (library.getCabinet ("Bought")->status.get(), Cabinet::Status::Unavailable);
    // The failed downloads have to leave the pending list. Otherwise the next update would take
    // them as still running and never ask again.
    for (const auto& name : refetched)
        EXPECT_EQ (library.getPendingDownloadCount (*library.getCabinet (name)), 0) << name;

    // A later update asks for the pictures again, and a fetch that brings what cannot be
    // stored fails as one that brings nothing does.
    loader.requested.clear();
    library.synchronizeWithStore (store, nullptr);
    // Bought is not in this list. It became Unavailable, and its addresses are not requested again
    // by this library.
    EXPECT_EQ (loader.requested, juce::StringArray (info ("Owned"), info ("Offered")));
    expectUsable ("at the next update");
    {
        LogRecorder log;
        // Both answers count as arrived, yet neither can be used: the first is no document at all,
        // the second is a proper one without pictures. Each has its own error message.
        library.downloadFinished (info ("Owned"), bytes ("not a document"), true);
        library.downloadFinished (info ("Offered"), infoDocument ("Instrument=\"0\" Size=\"0\"", false, false), true);
        EXPECT_TRUE (log.contains (common::Logger::Error, "Failed to update cabinet Owned"));
        EXPECT_TRUE (log.contains (common::Logger::Error, "Failed to find cabinet image data Image for Offered"));
    }
    expectUsable ("after a fetch that could not be stored");

    loader.requested.clear();
    library.synchronizeWithStore (store, nullptr);
    // The same two requests once more: an answer that could not be stored leaves the damage on
    // record, just as a failed download does.
    EXPECT_EQ (loader.requested, juce::StringArray (info ("Owned"), info ("Offered")));
    for (const auto& name : refetched)
        library.downloadFinished (info (name), infoDocument ("Instrument=\"0\" Size=\"0\""), true);
    expectUsable ("after the fetch succeeded");
    for (const auto& name : refetched)
    {
        EXPECT_EQ (fileBytes (picture (name)), front) << name;
        // Writing the new picture has to clear the finding for its address, because the file is
        // replaced under the same name and the address stays the same.
        EXPECT_FALSE (DefaultCabinetURIProvider::isPictureKnownNotToDecode ("file://" + picture (name).getFullPathName())) << name;
    }
    loader.requested.clear();
    library.synchronizeWithStore (store, nullptr);
    // Nothing is left to fetch: the two pictures are whole again, and Bought is not retried, as
    // its status below shows.
    EXPECT_TRUE (loader.requested.isEmpty()) << loader.requested.joinIntoString (" ");
    expectUsable ("once whole");
    EXPECT_EQ (library.getCabinet ("Bought")->status.get(), Cabinet::Status::Unavailable) << "not asked for again in this run";
}
