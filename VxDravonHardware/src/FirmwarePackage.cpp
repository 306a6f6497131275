/*
 * Loads firmware packages into checked parts and builds the same formats from raw data. An archive
 * passes through open(), loadPackageBytes() and readArchive(); a list of loose files goes through
 * initializeParts() in the constructor; both meet in initializePartSources(), which checks each
 * header and appends to parts. The product type comes from the metadata or else from the first
 * part, and later parts are held against it. The valid flag is set only after the whole chain
 * succeeds, so a failed load can leave some parts behind. FirmwarePackageBuilder is the writing
 * side, and its layouts must match the readers.
 */
#include <VxDravonHardware/FirmwarePackage.h>

#include <VxCommon/GuardedXml.h>
#include <VxCommon/PlainFile.h>

#include <VxCommon/Converter.h>

namespace dravon
{
const juce::String FirmwarePackage::metadataFileName_ ("firmware.xml");

namespace
{
// No part id maps to this unit type; only the .kfa and .kfb branch of fromPartFile() assigns it.
constexpr int headerlessPartType = 6;

// Reads at most `limit` bytes of the stream into `out`; false when there is more, or when the
// stream ends before the length it announced.
bool readBounded (juce::InputStream& in, juce::int64 limit, juce::MemoryBlock& out)
{
    out.reset();
    juce::MemoryOutputStream sink (out, false);
    constexpr int chunk = 65536;
    juce::HeapBlock<char> buffer (chunk);
    juce::int64 total = 0;

    for (;;)
    {
        const auto got = in.read (buffer, chunk);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        // The total is checked before the chunk is written, so the sink never holds more than the
        // limit. With a limit of 10, a stream of exactly 10 bytes passes and one of 11 fails.
        total += got;
        if (total > limit)
            return false;
        sink.write (buffer, (size_t) got);
    }

    sink.flush();
    out.setSize ((size_t) total);
    return true;
}

juce::String lastPathComponent (const juce::String& entryName)
{
    return entryName.fromLastOccurrenceOf ("/", false, false);
}

// The dot is part of the result and the case is folded, so "X.KFA" gives ".kfa". A name without a
// dot gives an empty string.
juce::String lowerExtensionOf (const juce::String& fileName)
{
    const auto dot = fileName.lastIndexOfChar ('.');
    return dot < 0 ? juce::String() : fileName.substring (dot).toLowerCase();
}

// "x_v1_12.kfa" is version 1.12: the major after the last "v" up to the next "_", the minor
// after the last "_".
common::VersionNumber versionFromHeaderlessName (const juce::String& fileName)
{
    // For "x_v1_12.kfa" the stem is "x_v1_12"; the text after the last "v" is "1_12", cut at "_"
    // to "1", and the text after the last "_" is "12". The search for "v" is case-sensitive. JUCE
    // returns the whole string when the marker is absent, so such a name normally fails the number
    // conversion and yields 0.
    const auto stem = fileName.upToLastOccurrenceOf (".", false, false);
    const auto major = stem.fromLastOccurrenceOf ("v", false, false).upToFirstOccurrenceOf ("_", false, false);
    const auto minor = stem.fromLastOccurrenceOf ("_", false, false);

    auto toInt = [] (const juce::String& text)
    {
        bool ok = false;
        const int value = vx::Converter::stringToInt (text, ok);
        return ok ? value : 0;
    };
    return { toInt (major), toInt (minor), 0 };
}
} // namespace

//==============================================================================
std::pair<int, int> FirmwarePartHeader::unitTypeAndRoleOfPartId (int partId)
{
    switch (partId)
    {
        case 3: return { 3, 1 };
        case 4: return { 4, 1 };
        case 7: return { 7, 1 };
        case 8: return { 7, 2 };
        case 9: return { 9, 1 };
        case 10: return { 9, 2 };
        case 11: return { 7, 2 };
        case 12: return { 3, 2 };
        case 13: return { 4, 2 };
        case 15: return { 7, 1 };
        case 16: return { 9, 1 };
        default: return { 0, 0 };
    }
}

FirmwarePartHeader FirmwarePartHeader::fromPartFile (const juce::String& fileName, const juce::MemoryBlock& content,
                                                     juce::uint8 mask)
{
    FirmwarePartHeader header;
    header.mask = mask;
    const auto extension = lowerExtensionOf (fileName);

    // These two extensions mark parts without a header, so everything is derived from the file
    // name and constants, and the content is not looked at. It may even be empty here;
    // initializePartSources() refuses empty content later.
    if (extension == ".kfa" || extension == ".kfb")
    {
        header.valid = true;
        header.code = 0;
        header.unitType = headerlessPartType;
        header.role = extension == ".kfa" ? 1 : 2;
        header.headerVersion = { 1, 6, 0 };
        header.firmwareVersion = versionFromHeaderlessName (fileName);
        header.buildTime = juce::Time (2019, 1, 1, 0, 0, 0, 0, true).toMilliseconds();
        return header;
    }

    // The header returned here still has the mask set but not the valid flag, which callers must
    // test before using the other fields.
    if (content.getSize() < (size_t) headerSize)
        return header;

    // XOR with the same mask undoes itself, so this loop reverses the one in makePartHeader().
    // With mask 0x55, a stored 0x2D becomes 0x78, which is 120.
    juce::uint8 b[headerSize];
    for (int i = 0; i < headerSize; ++i)
        b[i] = (juce::uint8) (static_cast<const juce::uint8*> (content.getData())[i] ^ mask);

    header.valid = true;
    header.code = b[0];
    std::tie (header.unitType, header.role) = unitTypeAndRoleOfPartId (b[1]);
    header.headerVersion = { b[2], b[3], 0 };
    header.firmwareVersion = { b[4], b[5], 0 };
    // The year is stored as an offset from 1900, so 120 means 2020. The month is zero-based, as in
    // juce::Time, and the fields are read as local time, just as makePartHeader() takes them.
    header.buildTime = juce::Time (1900 + b[6], b[7], b[8], b[9], b[10], b[11], 0, true).toMilliseconds();
    return header;
}

//==============================================================================
FirmwarePackage::FirmwarePackage (const juce::File& f, FirmwareFormatSettings settings)
    : file (f), settings_ (std::move (settings))
{
}

// Keeps the bytes for a later open(), which then does not read from disk. The file still matters,
// as its extension can override the ciphered flag and its name appears in messages.
FirmwarePackage::FirmwarePackage (const juce::File& f, juce::MemoryBlock bytes, bool ciphered,
                                  FirmwareFormatSettings settings)
    : file (f), data (std::move (bytes)), dataCiphered (ciphered), settings_ (std::move (settings))
{
}

// Loads at once, so no open() follows. The failure text is dropped here and only the valid flag
// tells the outcome.
FirmwarePackage::FirmwarePackage (const std::vector<juce::File>& partFiles, FirmwareFormatSettings settings)
    : settings_ (std::move (settings))
{
    valid = initializeParts (partFiles).wasOk();
}

FirmwarePackage::~FirmwarePackage() = default;

// Accepts relative names with forward slashes, such as "parts/main.bin". The test for ".." is on
// the text and not on path components, so "main..bin" is refused as well.
bool FirmwarePackage::isSafeEntryName (const juce::String& name)
{
    return name.isNotEmpty() && ! name.contains ("..") && ! name.startsWithChar ('/')
           && ! name.containsChar ('\\');
}

juce::Result FirmwarePackage::open()
{
    // State is cleared before anything can fail, so every early return leaves the package invalid.
    // The type has to go back to 0, since initializePartSources() reads a non-zero type as one
    // already settled.
    valid = false;
    type = 0;
    hasEmbeddedProductType_ = false;
    embeddedProductType = -1;
    mainHeader.reset();
    parts.clear();   // a second opening must not append to the first one's parts
    metadata.reset();

    juce::MemoryBlock zipBytes;
    const auto result = loadPackageBytes (zipBytes);
    if (result.failed())
        return result;

    return readArchive (zipBytes);
}

juce::Result FirmwarePackage::loadPackageBytes (juce::MemoryBlock& zipBytes)
{
    const auto extension = file.getFileExtension();
    const auto name = file.getFileName();
    const auto failedToRead = juce::Result::fail ("Failed to read " + name);

    bool ciphered = false;
    bool fromMemory = data.getSize() > 0;

    // In-memory bytes are accepted under any extension, but ".vxf" forces them to be read as plain
    // even when they were flagged as ciphered. Without bytes, the extension alone decides, and the
    // comparison is case-sensitive.
    if (fromMemory)
        ciphered = dataCiphered && extension != ".vxf";
    else if (extension == ".vxfc")
        ciphered = true;
    else if (extension != ".vxf")
        return juce::Result::fail (extension + " is not a valid firmware package file extension");

    juce::MemoryBlock raw;
    if (fromMemory)
    {
        // The limit applies to the bytes as stored, so for a ciphered package it includes the
        // signature.
        if ((juce::int64) data.getSize() > settings_.maxPackageBytes)
            return failedToRead;
        // Copied and not moved, because the plain branch below gives raw away and a second open()
        // needs the data again.
        raw = data;
    }
    else
    {
        // A named pipe picked as a package would hold the read for ever.
        if (const auto why = common::whyNeitherFileNorFolder (file); why.isNotEmpty())
            return juce::Result::fail (failedToRead.getErrorMessage() + ": " + why);
        juce::FileInputStream in (file);
        if (in.openedOk() && ! readBounded (in, settings_.maxPackageBytes, raw))
            return failedToRead;
        // A missing plain package reads as an empty archive; a missing ciphered one has no
        // signature to read.
    }

    if (! ciphered)
    {
        zipBytes = std::move (raw);
        return juce::Result::ok();
    }

    // The signature stands in front of the ciphered body in plain form, as makeCiphered() writes
    // it, and must be cut off before deciphering. Content that does not decipher to an archive is
    // noticed only in readArchive(), where the metadata entry is not found.
    constexpr size_t signatureSize = sizeof (FirmwareFormatSettings::cipheredSignature);
    if (raw.getSize() < signatureSize)
        return failedToRead;
    if (std::memcmp (raw.getData(), FirmwareFormatSettings::cipheredSignature, signatureSize) != 0)
        return juce::Result::fail ("Invalid file " + name);

    const juce::MemoryBlock body (static_cast<const char*> (raw.getData()) + signatureSize,
                                  raw.getSize() - signatureSize);
    zipBytes = settings_.makeContainerCiphering().decipher (body);
    return juce::Result::ok();
}

juce::Result FirmwarePackage::readArchive (juce::MemoryBlock& zipBytes)
{
    // The stream refers to zipBytes without copying, and the archive refers to the stream. The
    // block must therefore stay unchanged until this method returns, and the declarations must
    // keep this order.
    juce::MemoryInputStream zipStream (zipBytes, false);
    juce::ZipFile zip (zipStream);
    juce::int64 totalRead = 0;

    auto findEntry = [&zip] (const juce::String& name) -> int
    {
        if (! isSafeEntryName (name))
            return -1;
        // Names are compared exactly, case included, and the first of several equal entries wins.
        for (int i = 0; i < zip.getNumEntries(); ++i)
            if (zip.getEntry (i)->filename == name)
                return i;
        return -1;
    };

    auto readEntry = [&] (int index, juce::int64 limit, juce::MemoryBlock& out)
    {
        const auto* entry = zip.getEntry (index);
        // The announced size is checked before any unpacking, which spares the work for entries
        // that are plainly too large. With a total limit of 100 and 80 already read, an entry
        // announcing 30 is refused here.
        if (entry == nullptr || entry->uncompressedSize > limit
            || totalRead + entry->uncompressedSize > settings_.maxTotalBytes)
            return false;

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
        // The announced size may be lower than what unpacks, so the read itself is bounded too.
        // With 80 of 100 used, at most 20 more bytes get through, or fewer if the entry limit is
        // smaller.
        if (in == nullptr || ! readBounded (*in, juce::jmin (limit, settings_.maxTotalBytes - totalRead), out))
            return false;

        totalRead += (juce::int64) out.getSize();
        return true;
    };

    const int metadataIndex = findEntry (metadataFileName_);
    if (metadataIndex < 0)
        return juce::Result::fail ("Cannot find firmware metadata");

    juce::MemoryBlock metadataBytes;
    if (! readEntry (metadataIndex, settings_.maxMetadataBytes, metadataBytes))
        return juce::Result::fail ("Cannot extract firmware metadata");

    metadata = common::GuardedXml::parse (metadataBytes, common::GuardedXml::Options ("firmware metadata of " + file.getFileName())
                                                             .withMaxBytes (settings_.maxMetadataBytes));
    if (metadata == nullptr)
        return juce::Result::fail ("Cannot parse firmware metadata");

    // The type has to be known before the parts are processed, because their headers are compared
    // with it.
    const auto typeValue = getIntTagValue ("dravon-type");
    if (typeValue.first.failed())
        return typeValue.first;
    type = typeValue.second;

    // Type 9 alone needs this second value. Part headers do not carry it, which is why
    // initializePartSources() refuses this type when only loose files are given.
    if (type == 9)
    {
        const auto embedded = getIntTagValue ("embedded-product-type");
        if (embedded.first.failed())
            return embedded.first;
        embeddedProductType = embedded.second;
        hasEmbeddedProductType_ = true;
    }

    std::vector<PartSource> sources;
    std::vector<int> expectedKinds;

    for (auto* element : metadata->getChildIterator())
    {
        if (! element->getTagName().equalsIgnoreCase ("part"))
            continue;

        // Tag names match in any case, but this attribute must be exactly "main" or "add-on". A
        // kind is pushed only in a pass that also pushes a source or returns, so both lists keep
        // the same indices.
        const auto kindText = element->getStringAttribute ("type");
        if (kindText != "main" && kindText != "add-on")
            return juce::Result::fail ("'" + kindText + "' is not a valid firmware part type");
        expectedKinds.push_back (kindText == "main" ? FirmwarePart::main : FirmwarePart::addOn);

        // The text is used untrimmed, so white space around the name inside the element makes the
        // lookup fail.
        const auto entryName = element->getAllSubText();
        const int index = findEntry (entryName);
        if (index < 0)
            return juce::Result::fail ("Cannot find " + entryName + "firmware file");

        PartSource source;
        source.fileName = lastPathComponent (entryName);
        source.inMemory = true;
        if (! readEntry (index, settings_.maxEntryBytes, source.data))
            return juce::Result::fail ("Cannot extract firmware main file");
        sources.push_back (std::move (source));
    }

    // The names are needed for the kind check after the sources have been consumed.
    std::vector<juce::String> names;
    for (const auto& s : sources)
        names.push_back (s.fileName);

    const auto partsResult = initializePartSources (sources);
    if (partsResult.failed())
        return partsResult;

    // The kind claimed by the metadata is held against the one derived from the part's header.
    // Indices line up because initializePartSources() appends one part per source, in order, or
    // fails.
    for (size_t i = 0; i < parts.size() && i < expectedKinds.size(); ++i)
        if (parts[i].kind != expectedKinds[i])
            return juce::Result::fail (names[i] + " type is not valid");

    valid = true;
    return juce::Result::ok();
}

// Takes the first child with the tag, in any case, and ignores later ones. Zero counts as a
// missing value, which keeps it free to mean "type not known yet" elsewhere. The number is
// meaningful only when the result is ok.
std::pair<juce::Result, int> FirmwarePackage::getIntTagValue (const juce::String& tag) const
{
    const juce::XmlElement* found = nullptr;
    if (metadata != nullptr)
        for (auto* child : metadata->getChildIterator())
            if (child->getTagName().equalsIgnoreCase (tag))
            {
                found = child;
                break;
            }

    if (found == nullptr)
        return { juce::Result::fail ("Cannot find Dravon " + tag + " in firmware metadata"), 0 };

    bool ok = false;
    const int value = vx::Converter::stringToInt (found->getAllSubText(), ok);
    if (! ok || value == 0)
        return { juce::Result::fail ("Cannot find Dravon " + tag + "  value in firmware metadata"), value };

    return { juce::Result::ok(), value };
}

// Only paths are collected here; the contents are loaded one by one in initializePartSources(),
// after each header has passed.
juce::Result FirmwarePackage::initializeParts (const std::vector<juce::File>& files)
{
    std::vector<PartSource> sources;
    for (const auto& f : files)
    {
        PartSource source;
        source.fileName = f.getFileName();
        source.file = f;
        sources.push_back (std::move (source));
    }
    return initializePartSources (sources);
}

bool FirmwarePackage::readLooseFile (const juce::File& source, juce::MemoryBlock& out) const
{
    if (! common::isPlainFile (source))
        return false;
    juce::FileInputStream in (source);
    return in.openedOk() && readBounded (in, settings_.maxEntryBytes, out);
}

// Consumes the data of in-memory sources and appends to parts as it goes. The order of the list
// matters: the first source must be the main part and sets the version for the others.
juce::Result FirmwarePackage::initializePartSources (std::vector<PartSource>& sources)
{
    if (sources.empty())
        return juce::Result::fail ("Part files list is empty");

    for (auto& source : sources)
    {
        const auto cannotRead = juce::Result::fail ("Cannot read " + source.fileName + " firmware part");

        // The header decides before the whole file is loaded, as a part that is not one must
        // not cost a full read.
        juce::MemoryBlock headerBytes;
        if (source.inMemory)
        {
            headerBytes.replaceAll (source.data.getData(),
                                    juce::jmin (source.data.getSize(), (size_t) FirmwarePartHeader::headerSize));
        }
        else if (common::isPlainFile (source.file) && source.file.getSize() > FirmwarePartHeader::headerSize - 1)
        {
            juce::FileInputStream in (source.file);
            if (in.openedOk())
                in.readIntoMemoryBlock (headerBytes, FirmwarePartHeader::headerSize);
        }

        const auto header = FirmwarePartHeader::fromPartFile (source.fileName, headerBytes, settings_.partHeaderMask);
        if (! header.valid)
            return cannotRead;

        // Type 0 means there was no metadata, so the first part settles the type and the following
        // ones must match it. From an archive the type is never 0 here.
        if (type == 0)
        {
            type = header.unitType;
            if (type == 9)
                return juce::Result::fail ("Firmware package cannot be initialized with only a file lists "
                                           "(Embedded product type is missing in header file format)");
        }
        else if (type != header.unitType)
        {
            return juce::Result::fail ("Type of firmware main file is same as metadata type");
        }

        if (parts.empty())
        {
            // Set before the first part is appended, so mainHeader is non-null whenever parts is
            // not empty. The version comparison below depends on that.
            mainHeader = std::make_unique<FirmwarePartHeader> (header);
            if (header.role != 1)
                return juce::Result::fail ("The first part should be a main part");
        }
        else if (header.firmwareVersion.getComparisonKey() != mainHeader->firmwareVersion.getComparisonKey())
        {
            return juce::Result::fail ("Invalid version of " + source.fileName + ": " + header.firmwareVersion.toString()
                                       + ", expect: " + mainHeader->firmwareVersion.toString());
        }

        juce::MemoryBlock content;
        if (source.inMemory)
            content = std::move (source.data);
        else if (! readLooseFile (source.file, content))
            return cannotRead;

        // Needed for .kfa and .kfb files, which can come this far without a single byte of
        // content.
        if (content.getSize() == 0)
            return cannotRead;

        FirmwarePart part;
        part.kind = header.role == 1 ? FirmwarePart::main : FirmwarePart::addOn;
        // The block is the whole file as read, so for parts with a header it still begins with the
        // masked header bytes.
        part.data = std::move (content);
        part.role = header.role;
        parts.push_back (std::move (part));
    }

    return juce::Result::ok();
}

//==============================================================================
juce::MemoryBlock FirmwarePackageBuilder::makePartHeader (int partId, common::VersionNumber firmwareVersion,
                                                          common::VersionNumber headerVersion, juce::Time buildTime,
                                                          int code, juce::uint8 mask)
{
    // Writes the layout that fromPartFile() reads, so both must change together. Each field keeps
    // only its low 8 bits: a version number of 300 would be stored as 44. Bytes after the last
    // assigned one start at zero and so end up equal to the mask.
    juce::uint8 b[FirmwarePartHeader::headerSize] {};
    b[0] = (juce::uint8) code;
    b[1] = (juce::uint8) partId;
    b[2] = (juce::uint8) headerVersion.getMajor();
    b[3] = (juce::uint8) headerVersion.getMinor();
    b[4] = (juce::uint8) firmwareVersion.getMajor();
    b[5] = (juce::uint8) firmwareVersion.getMinor();
    b[6] = (juce::uint8) (buildTime.getYear() - 1900);
    b[7] = (juce::uint8) buildTime.getMonth();
    b[8] = (juce::uint8) buildTime.getDayOfMonth();
    b[9] = (juce::uint8) buildTime.getHours();
    b[10] = (juce::uint8) buildTime.getMinutes();
    b[11] = (juce::uint8) buildTime.getSeconds();

    for (auto& byte : b)
        byte = (juce::uint8) (byte ^ mask);
    return { b, sizeof (b) };
}

juce::MemoryBlock FirmwarePackageBuilder::makePartFile (int partId, common::VersionNumber firmwareVersion,
                                                        const juce::MemoryBlock& payload, juce::uint8 mask)
{
    // The header version, build time and code are constants, so equal arguments give equal bytes.
    // Month 0 is January.
    auto block = makePartHeader (partId, firmwareVersion, { 1, 0 }, juce::Time (2020, 0, 1, 0, 0, 0, 0, true), 1, mask);
    block.append (payload.getData(), payload.getSize());
    return block;
}

juce::String FirmwarePackageBuilder::makeMetadata (int dravonType, int embeddedProductType,
                                                   const std::vector<std::pair<juce::String, juce::String>>& partList)
{
    juce::XmlElement root ("firmware");
    root.createNewChildElement ("dravon-type")->addTextElement (juce::String (dravonType));
    // A negative value leaves the element out, which suits every type but 9, for which
    // readArchive() demands it.
    if (embeddedProductType >= 0)
        root.createNewChildElement ("embedded-product-type")->addTextElement (juce::String (embeddedProductType));
    // The list order becomes the part order on reading, so the main part belongs first. Kinds are
    // written unchecked, and readArchive() accepts only "main" and "add-on".
    for (const auto& [kind, name] : partList)
    {
        auto* part = root.createNewChildElement ("part");
        part->setAttribute ("type", kind);
        part->addTextElement (name);
    }
    return root.toString();
}

juce::MemoryBlock FirmwarePackageBuilder::makeZip (const std::vector<Entry>& entries)
{
    juce::ZipFile::Builder builder;
    // The builder takes ownership of the stream, and the stream keeps its own copy of the data.
    // The fixed time keeps the clock out of the archive.
    for (const auto& entry : entries)
        builder.addEntry (new juce::MemoryInputStream (entry.data, true), 9, entry.name, juce::Time (2020, 0, 1, 0, 0));

    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

// Mirrors loadPackageBytes(): plain signature first, ciphered body after it. Reading it back needs
// settings that yield a matching ciphering.
juce::MemoryBlock FirmwarePackageBuilder::makeCiphered (const juce::MemoryBlock& zipBytes, const FirmwareFormatSettings& settings)
{
    juce::MemoryBlock block (FirmwareFormatSettings::cipheredSignature, sizeof (FirmwareFormatSettings::cipheredSignature));
    const auto body = settings.makeContainerCiphering().cipher (zipBytes);
    block.append (body.getData(), body.getSize());
    return block;
}
} // namespace dravon
