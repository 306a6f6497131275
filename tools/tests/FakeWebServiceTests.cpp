/*
 * Exercises the fake store over its real address: the product list, the information, preview and
 * bought files of each listed cabinet, and the answers for unknown cabinets and failing downloads.
 * The product list drives the per-cabinet tests, and each name found there is escaped into a path,
 * fetched and read back with the program's own VxcabReader. The impulse data is then checked byte
 * by byte against the layout and sums described at the helpers.
 */
#include "FakeCabinets.h"
#include "FakeWebService.h"

#include <VxEcosystem/VxcabReader.h>

#include <gtest/gtest.h>

namespace
{
using fakewebservice::FakeWebService;

/** What the fake service answers at a path: the status and the body. */
std::pair<int, juce::MemoryBlock> fetch (const FakeWebService& service, const juce::String& path)
{
    // Status stays 0 and the body empty when no stream opens, so a service that cannot be reached
    // fails the status checks instead of crashing the test.
    int status = 0;
    juce::MemoryBlock body;
    // The service address may carry a path of its own; it is dropped first, so that the path
    // counts from the root of the host.
    const auto url = juce::URL (service.getServiceAddress()).withNewSubPath ({}).getChildURL (path.trimCharactersAtStart ("/"));
    if (auto stream = url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                 .withConnectionTimeoutMs (10000)
                                                 .withStatusCode (&status)))
        stream->readIntoMemoryBlock (body);
    return { status, body };
}

// Product names hold spaces, so "Brit 4x12" has to travel as "Brit%204x12" inside a path.
juce::String escaped (const juce::String& name) { return juce::URL::addEscapeChars (name, false); }

/** The sums a unit checks on a cabinet image: per segment (s1, s2 over its samples, 16 bits,
    high byte first) and over the body (t1, t2 and the header sum in the last header bytes). */
bool sumsHold (const juce::MemoryBlock& image)
{
    // The image must be 216 header bytes plus whole segments of 5980 bytes (5976 of samples, 4 of
    // sums), because the loops read a full segment without a bounds check. The test asserts the
    // size before it calls this.
    const auto* b = static_cast<const std::uint8_t*> (image.getData());
    for (size_t segment = 216; segment < image.getSize(); segment += 5980)
    {
        unsigned s1 = 0, s2 = 0;
        for (size_t i = segment; i < segment + 5976; ++i)
        {
            s1 = (s1 + b[i]) & 0xffff;
            // Adding up the running sum makes the order count: bytes 1, 2 give s2 = 4, while 2, 1
            // give s2 = 5, though s1 is 3 for both.
            s2 = (s2 + s1) & 0xffff;
        }
        const auto* sums = b + segment + 5976;
        if (sums[0] != (s1 >> 8) || sums[1] != (s1 & 0xff) || sums[2] != (s2 >> 8) || sums[3] != (s2 & 0xff))
            return false;
    }
    unsigned t1 = 0, t2 = 0, header = 0;
    // The body sums run over the segments' own sum bytes too, so they hold only once those are
    // written.
    for (size_t i = 216; i < image.getSize(); ++i)
    {
        t1 = (t1 + b[i]) & 0xff;
        t2 = (t2 + t1) & 0xff;
    }
    // The range takes in bytes 213 and 214, so the header sum also covers t1 and t2 and has to be
    // worked out last.
    for (size_t i = 0; i < 215; ++i)
        header = (header + b[i]) & 0xff;
    return b[213] == t1 && b[214] == t2 && b[215] == header;
}

juce::String latin1At (const juce::MemoryBlock& image, size_t offset, size_t width)
{
    const auto* b = static_cast<const char*> (image.getData()) + offset;
    // A text that fills its field has no terminating zero; strnlen then stops at the width instead
    // of running into the next field.
    return juce::String::createStringFromData (b, (int) strnlen (b, width));
}

// The test framework builds a new fixture for each test, so each one talks to a freshly made
// service. The order of the microphones is their slot order in the impulse data.
struct FakeStore : ::testing::Test
{
    FakeWebService service { juce::File (VX_ORRINET_RESOURCE_FOLDER) };
    const juce::StringArray microphones { "SM57", "MD421", "R121", "M160", "U87", "C414", "SM7", "E906" };
};

TEST_F (FakeStore, EveryListedCabinetHasAnInformationFileTheProgramReads)
{
    const auto [status, list] = fetch (service, "/files/products.xml");
    ASSERT_EQ (status, 200);
    const auto products = juce::parseXML (list.toString());
    ASSERT_NE (products, nullptr);
    ASSERT_EQ (products->getNumChildElements(), (int) fakewebservice::fakeCabinets().size());

    for (const auto* product : products->getChildWithTagNameIterator ("vxcab"))
    {
        const auto name = product->getChildElementAllSubText ("name", {});
        SCOPED_TRACE (name.toStdString());
        const auto [infoStatus, info] = fetch (service, "/store/info/" + escaped (name) + ".infocab");
        ASSERT_EQ (infoStatus, 200);

        ecosystem::Cabinet cabinet;
        ecosystem::VxcabReader reader;
        // The target is set before the data and the document is created before the cabinet is
        // read; the document is then used again below for the microphone list.
        reader.setTarget (&cabinet);
        ASSERT_TRUE (reader.setCompressedData (info));
        reader.createXmlDocument();
        ASSERT_TRUE (reader.readCabinet());
        EXPECT_GT (cabinet.heightInCm.get(), 0);
        EXPECT_GT (cabinet.heightInPx.get(), 0);
        EXPECT_GE (cabinet.micPosition.get().x, 0.0f);
        EXPECT_TRUE (cabinet.onSale.get());

        const auto* document = reader.getDocument();
        juce::StringArray aliases;
        for (const auto* mic : document->getChildByName ("mics")->getChildWithTagNameIterator ("mic"))
            aliases.add (mic->getStringAttribute ("name"));
        EXPECT_EQ (aliases, microphones) << "recorded with the reference list's microphones";

        for (const auto* picture : { "Image", "Image_b", "Image_t", "Image_c" })
        {
            const auto* data = reader.getEmbeddedData (picture);
            ASSERT_NE (data, nullptr) << picture;
            const auto image = juce::ImageFileFormat::loadFrom (data->getData(), data->getSize());
            EXPECT_TRUE (image.isValid()) << picture;
            if (juce::String (picture) == "Image")
            {
                EXPECT_EQ (image.getHeight(), cabinet.heightInPx.get()) << "the height the positioner scales by";
            }
        }
        EXPECT_EQ (reader.getEmbeddedData ("Zel"), nullptr) << "the information file carries no impulse responses";
    }
}

TEST_F (FakeStore, CabinetFilesCarryWholeImpulseResponsesAUnitAccepts)
{
    const auto products = juce::parseXML (fetch (service, "/files/products.xml").second.toString());
    ASSERT_NE (products, nullptr);
    for (const auto* product : products->getChildWithTagNameIterator ("vxcab"))
    {
        const auto name = product->getChildElementAllSubText ("name", {});
        SCOPED_TRACE (name.toStdString());
        const auto [previewStatus, preview] = fetch (service, "/store/preview/" + escaped (name) + ".vxcab");
        const auto [boughtStatus, bought] = fetch (service, "/store/bought/" + escaped (name) + ".vxcab");
        ASSERT_EQ (previewStatus, 200);
        ASSERT_EQ (boughtStatus, 200);
        // The two files are the same bytes, so the size and checksum compared next with the
        // preview hold for the bought file as well.
        EXPECT_EQ (preview, bought);
        EXPECT_EQ (product->getChildElementAllSubText ("filesize", {}).getLargeIntValue(), (juce::int64) preview.getSize());
        EXPECT_EQ (product->getChildElementAllSubText ("filechecksum", {}), juce::MD5 (preview).toHexString());

        ecosystem::VxcabReader reader;
        const auto zel = reader.extractZel (preview);
        // 216 + 192 * 5980 = 1148376, which is 8 microphones of 24 segments. This is an assertion
        // because the reads below rely on the size.
        ASSERT_EQ (zel.getSize(), 1148376u);
        EXPECT_EQ (latin1At (zel, 2, 62), name);
        // The names stand in 12-byte fields from offset 83, so slot 7 starts at 83 + 84 = 167.
        for (int slot = 0; slot < microphones.size(); ++slot)
            EXPECT_EQ (latin1At (zel, 83 + 12 * (size_t) slot, 12), microphones[slot]);
        EXPECT_TRUE (sumsHold (zel));

        // Every microphone answers: the first sample of each one's first segment is the impulse.
        for (int slot = 0; slot < microphones.size(); ++slot)
        {
            // One microphone takes 24 * 5980 = 143520 bytes, so slot 1 starts at 143736. A sample
            // is three bytes, and one non-zero byte among them is enough.
            const auto* sample = static_cast<const std::uint8_t*> (zel.getData()) + 216 + (size_t) slot * 143520;
            EXPECT_NE (sample[0] | sample[1] | sample[2], 0) << "microphone " << slot;
        }
    }
}

TEST_F (FakeStore, TheDetailsNameTheListedCabinetsOneBoughtAndAnUnknownCabinetIsNotFound)
{
    const auto details = juce::parseXML (FakeWebService::storeDetails());
    ASSERT_NE (details, nullptr);
    juce::StringArray names, bought;
    for (const auto* cab : details->getChildWithTagNameIterator ("cab"))
    {
        names.add (cab->getStringAttribute ("fileName"));
        if (cab->getStringAttribute ("cabBought") == "1")
            bought.add (cab->getStringAttribute ("fileName"));
    }
    juce::StringArray listed;
    for (const auto& cabinet : fakewebservice::fakeCabinets())
        listed.add (cabinet.name);
    // StringArray compares element by element, so the details must keep the order of the cabinet
    // list too.
    EXPECT_EQ (names, listed);
    EXPECT_EQ (bought, juce::StringArray ("Brit 4x12")) << "an account owns one cabinet, so the library has one to send";
    EXPECT_EQ (fetch (service, "/store/info/" + escaped ("No such cab") + ".infocab").first, 404);
}

TEST (FakeStoreFailingDownloads, ListsItsCabinetsButServesNoneOfTheirDocuments)
{
    // The second argument makes the downloads fail, while the product list is still answered with
    // 200.
    const FakeWebService service (juce::File (VX_ORRINET_RESOURCE_FOLDER), true);
    const auto [status, list] = fetch (service, "/files/products.xml");
    ASSERT_EQ (status, 200);
    EXPECT_TRUE (list.toString().contains ("<vxcab>"));
    const auto name = escaped (fakewebservice::fakeCabinets().front().name);
    for (const auto& path : { "/store/info/" + name + ".infocab", "/store/preview/" + name + ".vxcab", "/store/bought/" + name + ".vxcab" })
        EXPECT_EQ (fetch (service, path).first, 503) << path;
}
} // namespace
