/*
 * Pins down how a Cabinet stores, announces and serialises its properties, and how VxcabReader
 * fills one from compressed XML. The Cabinet tests work on the property set directly, through
 * defaults, change events, XML and text forms. The reader tests build a document string, compress
 * it and push it through the reader, then look at the cabinet, at what is left in the reader's
 * document, or at the log. Tests that look up instruments, sizes or microphones create a
 * ReferenceServices first.
 */
#include <VxEcosystem/Cabinet.h>
#include <VxEcosystem/VxcabReader.h>

#include "CatalogueFixtures.h"

#include <gtest/gtest.h>

using namespace ecosystem;
using namespace catalogue_test;

namespace
{
// Appends one entry per event and keeps duplicates, so comparing the list checks order and count
// together. A property announced twice would show up as a repeated name.
struct ChangeCounter : common::Observer<common::PropertyChangeEvent>
{
    common::observer::ObserveResult observe (const common::PropertyChangeEvent& event) override
    {
        names.add (nameOf (event.property));
        return {};
    }
    // Finds the name by comparing addresses, because the event is only asked for the property
    // itself. A property from another set yields an empty string, which would still appear as an
    // entry in the list.
    juce::String nameOf (const common::Property& property) const
    {
        for (const auto& [name, p] : set->getProperties())
            if (p == &property)
                return name;
        return {};
    }
    // Not owned. It must be assigned before the first event arrives, as nameOf dereferences it
    // without a check.
    const common::PropertySet* set = nullptr;
    juce::StringArray names;
};
} // namespace

TEST (Cabinet, FreshCabinetDefaults)
{
    Cabinet cabinet;
    // Adding or removing a property changes this total, so it has to be updated along with the
    // class.
    EXPECT_EQ (cabinet.getProperties().size(), 19u);
    EXPECT_FALSE (cabinet.id.isDefined());
    // get() is usable on an undefined property and gives the default value, here -1. Code that
    // cares whether an id was ever set has to ask isDefined().
    EXPECT_EQ (cabinet.id.get().getValue(), -1);
    // Being defined and holding Undef are separate things: status and location start out defined,
    // with Undef as their value.
    EXPECT_TRUE (cabinet.status.isDefined());
    EXPECT_EQ (cabinet.status.get(), Cabinet::Status::Undef);
    EXPECT_TRUE (cabinet.location.isDefined());
    EXPECT_EQ (cabinet.location.get(), Cabinet::Location::Undef);
    EXPECT_TRUE (cabinet.backType.isDefined());
    EXPECT_EQ ((int) cabinet.backType.get(), -1);
    EXPECT_TRUE (cabinet.instrument.isDefined());
    EXPECT_TRUE (cabinet.size.isDefined());
    EXPECT_TRUE (cabinet.microphones.isDefined());
    EXPECT_FALSE (cabinet.name.isDefined());
    EXPECT_FALSE (cabinet.date.isDefined());
    EXPECT_FALSE (cabinet.zelUri.isDefined());

    const std::map<juce::String, juce::String> typeNames = {
        { "id", "Id" }, { "instrument", "const Instrument*" }, { "size", "const CabinetSize*" },
        { "micPosition", "vx::Point" }, { "microphones", "Microphones" }, { "backType", "BackType" },
        { "date", "vx::DateTime" }, { "status", "Status" }, { "location", "Location" },
        { "zelUri", "common::URIInfo" }, { "onSale", "bool" }, { "heightInCm", "int" },
    };
    for (const auto& [name, type] : typeNames)
    {
        // The assertion ends the test on a missing name, since the next line dereferences the
        // result.
        ASSERT_NE (cabinet.getProperty (name), nullptr) << name;
        EXPECT_EQ (cabinet.getProperty (name)->getTypeName(), type) << name;
    }
}

TEST (Cabinet, ChangesAreAnnouncedOncePerSet)
{
    Cabinet cabinet;
    ChangeCounter counter;
    counter.set = &cabinet;
    cabinet.getChangeSubject().registerObserver (&counter);
    cabinet.name.set ("Alpha");
    cabinet.status.set (Cabinet::Status::Ready);
    EXPECT_EQ (counter.names, juce::StringArray ({ "name", "status" }));

    Cabinet other;
    other.heightInCm.set (80);
    // The first copy has a defined source and passes true; the second has a source that was never
    // set and passes false. Only the first adds an entry to the list.
    cabinet.heightInCm.fromProperty (&other.heightInCm, true);
    cabinet.yOffset.fromProperty (&other.yOffset, false);
    EXPECT_EQ (counter.names, juce::StringArray ({ "name", "status", "heightInCm" }));
    EXPECT_EQ (cabinet.heightInCm.get(), 80);
}

TEST (Cabinet, PropertySetXmlRoundTrip)
{
    ReferenceServices services;
    Cabinet original;
    original.id.set (EntryId (4));
    original.name.set ("Alpha 4x12");
    original.description.set ("Warm & <dark>");
    original.studio.set ("Studio B");
    original.heightInCm.set (75);
    original.heightInPx.set (188);
    original.micPosition.set ({ 172.0f, 134.5f });
    original.location.set (Cabinet::Location::Computer);
    original.backType.set (Cabinet::BackType::Open);
    original.status.set (Cabinet::Status::Pending);
    // juce::Time counts months from zero, so 3 is April. The final false reads the fields as UTC,
    // which keeps the instant independent of the machine's time zone.
    original.date.set (juce::Time (2020, 3, 4, 5, 6, 7, 0, false));
    original.onSale.set (false);
    original.zelUri.set ("file:///tmp/x.zel");
    original.size.set (services.sizes.getCabinetSizeWithId (EntryId (0)));
    original.microphones.set ({ services.microphones.getMicrophoneWithAlias ("SM57"), nullptr });

    const auto xml = original.getXmlElement();
    ASSERT_NE (xml, nullptr);
    // Properties come in name order; reference values are not written.
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("name"), "backType");
    // Both properties were set above, yet their elements are marked undefined and have no
    // children. A reference therefore cannot be restored from this XML.
    for (auto* property : xml->getChildIterator())
        if (property->getStringAttribute ("name") == "size" || property->getStringAttribute ("name") == "microphones")
        {
            EXPECT_EQ (property->getStringAttribute ("defined"), "0");
            EXPECT_EQ (property->getNumChildElements(), 0);
        }

    Cabinet copy;
    // Goes through text and a fresh parse instead of handing over the element tree, so the
    // escaping of "Warm & <dark>" is exercised too.
    ASSERT_TRUE (copy.setFromXmlElement (*juce::parseXML (xml->toString())));
    for (const auto* name : { "id", "name", "description", "studio", "heightInCm", "heightInPx", "micPosition",
                              "location", "backType", "status", "date", "onSale", "zelUri" })
    {
        EXPECT_TRUE (copy.getProperty (name)->isDefined()) << name;
        EXPECT_EQ (copy.getProperty (name)->toString(), original.getProperty (name)->toString()) << name;
    }
    EXPECT_EQ (copy.micPosition.get(), juce::Point<float> (172.0f, 134.5f));
    EXPECT_EQ (copy.date.get(), original.date.get());
    EXPECT_FALSE (copy.yOffset.isDefined());
    EXPECT_EQ (copy.size.get(), nullptr);
}

TEST (Cabinet, TextFormsOfCabinetTypes)
{
    ReferenceServices services;
    Cabinet cabinet;
    EXPECT_TRUE (cabinet.micPosition.fromString ("172 134"));
    EXPECT_EQ (cabinet.micPosition.get(), juce::Point<float> (172.0f, 134.0f));
    EXPECT_EQ (cabinet.micPosition.toString(), "172 134");

    // An element without content counts as a successful read that clears the defined flag, undoing
    // the value set from text above.
    juce::XmlElement empty ("property");
    EXPECT_TRUE (cabinet.micPosition.fromXml (empty));
    EXPECT_FALSE (cabinet.micPosition.isDefined());

    cabinet.instrument.set (services.instruments.getInstrumentById (EntryId (0)));
    EXPECT_EQ (cabinet.instrument.toString(), "nullptr");
    // Text is accepted for a reference but never looked up: the call succeeds, the pointer becomes
    // null and the property stays defined. Callers should consult supportStringification() and not
    // the return value.
    EXPECT_TRUE (cabinet.instrument.fromString ("Guitar"));
    EXPECT_EQ (cabinet.instrument.get(), nullptr);
    EXPECT_TRUE (cabinet.instrument.isDefined());
    EXPECT_FALSE (cabinet.instrument.supportStringification());

    // Integer-like types keep their value and lose the defined flag on bad text.
    cabinet.status.set (Cabinet::Status::Ready);
    EXPECT_FALSE (cabinet.status.fromString ("ready"));
    EXPECT_FALSE (cabinet.status.isDefined());
    EXPECT_TRUE (cabinet.status.fromString ("3"));
    EXPECT_EQ (cabinet.status.get(), Cabinet::Status::Unavailable);

    cabinet.microphones.set ({ services.microphones.getMicrophoneWithAlias ("SM57"), nullptr });
    // The length of the list survives as text but the entries do not: a microphone and a null are
    // written alike, so reading back gives two nulls.
    EXPECT_EQ (cabinet.microphones.toString(), "<sequence size=\"2\"><value>nullptr</value><value>nullptr</value></sequence>");
    Cabinet other;
    EXPECT_TRUE (other.microphones.fromString (cabinet.microphones.toString()));
    EXPECT_EQ (other.microphones.get().size(), 2u);
    EXPECT_EQ (other.microphones.get()[0], nullptr);
}

//==============================================================================
namespace
{
// Both strings are pasted in unescaped, so callers must pass well-formed XML fragments.
juce::String document (const juce::String& attributes, const juce::String& children = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DravonCab " + attributes + ">" + children + "</DravonCab>";
}

// Runs the reader's steps in order: target, data, parse, read. False means either that
// decompression failed or that readCabinet refused the document; a parse failure surfaces in the
// latter. Pass keep to inspect the reader afterwards, as the local one dies on return.
bool readInto (Cabinet& cabinet, const juce::String& xml, VxcabReader* keep = nullptr)
{
    VxcabReader local;
    auto& reader = keep != nullptr ? *keep : local;
    reader.setTarget (&cabinet);
    if (! reader.setCompressedData (compressDocument (xml)))
        return false;
    reader.createXmlDocument();
    return reader.readCabinet();
}
} // namespace

TEST (VxcabReader, AttributesFillTheCabinet)
{
    ReferenceServices services;
    Cabinet cabinet;
    VxcabReader reader;
    ASSERT_TRUE (readInto (cabinet,
                           document ("Version=\"2\" HauteurCm=\"70\" Hauteur=\"190\" OffsetY=\"250\" CrdMicX=\"172.5\" "
                                     "CrdMicY=\"oops\" Studio=\"  velarune Velarune Room \" Instrument=\"1\" Size=\"1\" "
                                     "Date=\"2021-02-03T04:05:06.000Z\" InfDate=\"2022-01-01T00:00:00.000Z\" Extra=\"kept\"",
                                     "<mics><mic name=\"SM57\"/><mic name=\"Unknown\"/><mic name=\"D57\"/></mics>"
                                     "<CabDsc>Big <b>box</b></CabDsc><Other/>"),
                           &reader));
    EXPECT_EQ (cabinet.heightInCm.get(), 70);
    EXPECT_EQ (cabinet.heightInPx.get(), 190);
    EXPECT_EQ (cabinet.yOffset.get(), 250);
    // Each coordinate falls back to -1 separately: "oops" spoils only y, while the back position,
    // absent from the document, gets -1 for both.
    EXPECT_EQ (cabinet.micPosition.get(), juce::Point<float> (172.5f, -1.0f));
    EXPECT_EQ (cabinet.micBackPosition.get(), juce::Point<float> (-1.0f, -1.0f));
    // Outer spaces are trimmed and the match is case-sensitive: "Velarune" becomes upper case
    // while "velarune" is left as it was.
    EXPECT_EQ (cabinet.studio.get(), "velarune VELARUNE Room");
    EXPECT_EQ (cabinet.instrument.get()->name.get(), "Bass");
    EXPECT_EQ (cabinet.size.get()->name.get(), "2x12");
    ASSERT_EQ (cabinet.microphones.get().size(), 3u);
    EXPECT_EQ (cabinet.microphones.get()[0]->alias.get(), "SM57");
    // An unknown microphone keeps its slot as null, so later entries do not shift. "D57" resolves
    // to the same object as "SM57".
    EXPECT_EQ (cabinet.microphones.get()[1], nullptr);
    EXPECT_EQ (cabinet.microphones.get()[2], cabinet.microphones.get()[0]);
    EXPECT_EQ (cabinet.description.get(), "Big box");
    EXPECT_EQ (cabinet.date.get(), juce::Time::fromISO8601 ("2021-02-03T04:05:06.000Z"));
    EXPECT_TRUE (cabinet.lastUpdate.isDefined());
    EXPECT_FALSE (cabinet.name.isDefined());
    EXPECT_EQ (cabinet.status.get(), Cabinet::Status::Undef);
    // Unknown parts stay in the document.
    EXPECT_EQ (reader.getDocument()->getStringAttribute ("Extra"), "kept");
    EXPECT_NE (reader.getDocument()->getChildByName ("Other"), nullptr);

    // When the trimmed text is nothing but the name, " Audio" is appended as well.
    EXPECT_EQ (VxcabReader::normaliseStudio (" Velarune "), "VELARUNE Audio");
}

TEST (VxcabReader, BackTypeAndOnSaleRules)
{
    struct Case { const char* attributes; int backType; bool onSale; };
    // For Open, 0 and 1 are kept and 2 gives -1, while -1, unreadable text and a missing attribute
    // all give 0. For onSale, 0 and 2 are false, whereas "yes" and a missing attribute are true.
    const Case cases[] = {
        { "Open=\"0\" onSale=\"1\"", 0, true },   { "Open=\"1\" onSale=\"0\"", 1, false },
        { "Open=\"2\" onSale=\"2\"", -1, false }, { "Open=\"-1\" onSale=\"yes\"", 0, true },
        { "Open=\"x\"", 0, true },                { "", 0, true },
    };
    for (const auto& c : cases)
    {
        Cabinet cabinet;
        ASSERT_TRUE (readInto (cabinet, document (juce::String ("Version=\"3\" ") + c.attributes))) << c.attributes;
        EXPECT_EQ ((int) cabinet.backType.get(), c.backType) << c.attributes;
        EXPECT_EQ (cabinet.onSale.get(), c.onSale) << c.attributes;
        EXPECT_EQ (cabinet.date.get(), juce::Time()) << c.attributes;
        EXPECT_FALSE (cabinet.lastUpdate.isDefined());
        EXPECT_EQ (cabinet.size.get(), nullptr);
        EXPECT_EQ (cabinet.instrument.get(), nullptr);
    }
}

TEST (VxcabReader, RefusedDocumentsLeaveTheCabinetAlone)
{
    struct Case { juce::String xml; const char* logged; };
    // A missing version is reported as -1, and the root tag is matched case-sensitively. The first
    // two rows carry Hauteur so that a reader filling the cabinet before checking the version
    // would be caught.
    const Case cases[] = {
        { document ("Version=\"1\" Hauteur=\"5\""), "Unsupported vxcab version:1" },
        { document ("Hauteur=\"5\""), "Unsupported vxcab version:-1" },
        { "<dravoncab Version=\"2\"/>", "invalid tag name:dravoncab" },
        { "not xml at all", "Fail to parse cabinet data:not xml at all" },
    };
    for (const auto& c : cases)
    {
        // A fresh recorder per case keeps an earlier message from satisfying a later check.
        LogRecorder log;
        Cabinet cabinet;
        EXPECT_FALSE (readInto (cabinet, c.xml)) << c.logged;
        EXPECT_TRUE (log.contains (common::Logger::Error, c.logged)) << c.logged;
        EXPECT_FALSE (cabinet.heightInPx.isDefined());
    }

    VxcabReader reader;
    EXPECT_FALSE (reader.setCompressedData (bytes ("not compressed")));
}

TEST (VxcabReader, EmbeddedDataIsDecodedAndStripped)
{
    Cabinet cabinet;
    VxcabReader reader;
    ASSERT_TRUE (readInto (cabinet,
                           document ("Version=\"2\"", "<image Data=\"01 02\n0A0b\"/><Image Data=\"ff\"/>"
                                                      "<Image_b Data=\"\"/><Image_t/><Zel Data=\"c0ffee1\"/>"),
                           &reader));
    ASSERT_NE (reader.getEmbeddedData ("Image"), nullptr);
    // The lower-case "image" element is the one found, so child names match regardless of case.
    // Spaces and line breaks between hex digits are skipped.
    EXPECT_EQ (*reader.getEmbeddedData ("Image"), juce::MemoryBlock ("\x01\x02\x0a\x0b", 4));
    // Empty or absent Data stores nothing, yet the element is still removed, as the child count
    // below shows.
    EXPECT_EQ (reader.getEmbeddedData ("Image_b"), nullptr);
    EXPECT_EQ (reader.getEmbeddedData ("Image_t"), nullptr);
    // Seven digits make three bytes; the unpaired last digit is dropped.
    EXPECT_EQ (*reader.getEmbeddedData ("Zel"), juce::MemoryBlock ("\xc0\xff\xee", 3));

    // Only the first child of each name went; the second "Image" stays.
    const auto* root = reader.getDocument();
    EXPECT_EQ (root->getNumChildElements(), 1);
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("Data"), "ff");
}

// Needs no target cabinet, and one reader serves several calls, even after a failure. Each failure
// returns an empty block, so only the log tells a wrong root, a missing Zel element and
// undecompressable data apart.
TEST (VxcabReader, ExtractZel)
{
    LogRecorder log;
    VxcabReader reader;
    EXPECT_EQ (reader.extractZel (compressDocument ("<DravonCab><Zel Data=\"0102\"/></DravonCab>")),
               juce::MemoryBlock ("\x01\x02", 2));
    EXPECT_TRUE (reader.extractZel (compressDocument ("<Other><Zel Data=\"0102\"/></Other>")).isEmpty());
    EXPECT_TRUE (log.contains (common::Logger::Error, "invalid tag name:Other"));
    EXPECT_TRUE (reader.extractZel (compressDocument ("<DravonCab/>")).isEmpty());
    EXPECT_TRUE (log.contains (common::Logger::Error, "File doesn't contain Zel data"));
    EXPECT_TRUE (reader.extractZel (bytes ("garbage")).isEmpty());
    EXPECT_TRUE (log.contains (common::Logger::Error, "Failed to unzip Zel data"));
}
