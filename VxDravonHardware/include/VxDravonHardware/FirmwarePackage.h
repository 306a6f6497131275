#pragma once

#include <VxCommon/Scramblers.h>
#include <VxCommon/VersionNumber.h>

#include <memory>
#include <utility>
#include <vector>

namespace dravon
{
/** The constants of the firmware file formats, in one place. Packages made by the firmware
    build and packages read here must agree on them, so tests and tools build their packages
    from the same defaults. */
struct FirmwareFormatSettings
{
    /** Each of the first 19 bytes of a main part file is stored XOR this value. */
    static constexpr juce::uint8 defaultPartHeaderMask = 0xa5;

    /** The five bytes that open a ciphered package (".vxfc"). */
    static constexpr juce::uint8 cipheredSignature[5] { 0x1d, 0xef, 0x27, 0xbf, 0x01 };

    /** Limits that keep a hostile or broken package from exhausting memory: the whole package
        file, one archive entry or loose part file, and all entries together. */
    static constexpr juce::int64 defaultMaxPackageBytes = 128 * 1024 * 1024;
    static constexpr juce::int64 defaultMaxEntryBytes = 32 * 1024 * 1024;
    static constexpr juce::int64 defaultMaxTotalBytes = 128 * 1024 * 1024;
    static constexpr juce::int64 defaultMaxMetadataBytes = 1024 * 1024;

    juce::uint8 partHeaderMask = defaultPartHeaderMask;
    /** The body of a ".vxfc" file is XOR-scrambled with this key from its first byte. */
    common::XorCiphering::Key containerKey = common::XorCiphering::getDefaultKey();
    std::uint8_t containerOffsetMode = common::XorCiphering::fromKeyStart;

    juce::int64 maxPackageBytes = defaultMaxPackageBytes;
    juce::int64 maxEntryBytes = defaultMaxEntryBytes;
    juce::int64 maxTotalBytes = defaultMaxTotalBytes;
    juce::int64 maxMetadataBytes = defaultMaxMetadataBytes;

    common::XorCiphering makeContainerCiphering() const { return common::XorCiphering (containerKey, containerOffsetMode); }
};

/** What the header of one firmware part file says. */
struct FirmwarePartHeader
{
    static constexpr int headerSize = 19;

    bool valid = false;
    int code = -1;
    int unitType = 0;
    /** 1 main, 2 add-on, 0 unknown. */
    int role = 0;
    common::VersionNumber headerVersion;
    /** The version the update flow compares with the unit's. */
    common::VersionNumber firmwareVersion;
    /** Milliseconds since 1970 of the build date, read as local time. */
    juce::int64 buildTime = 0;
    juce::uint8 mask = FirmwareFormatSettings::defaultPartHeaderMask;

    /** The header of a part file with this name and content. ".kfa" and ".kfb" parts carry no
        header; theirs is made up from the name. Any other part needs more than 18 bytes, or the
        record stays invalid. */
    static FirmwarePartHeader fromPartFile (const juce::String& fileName, const juce::MemoryBlock& content,
                                            juce::uint8 mask = FirmwareFormatSettings::defaultPartHeaderMask);

    /** The unit type and role of a part id of the header (unit type 0 and role 0 when unknown). */
    static std::pair<int, int> unitTypeAndRoleOfPartId (int partId);
};

/** One firmware part held in memory. */
struct FirmwarePart
{
    enum Kind : int
    {
        main = 0,
        addOn = 1
    };

    int kind = main;
    juce::MemoryBlock data;
    /** The role code of its header: 1 main, 2 add-on. */
    int role = 1;
};

/** A unit's firmware: a zip archive with a description "firmware.xml" and its part files, plain
    (".vxf") or in the ciphered container (".vxfc"), from a file or from bytes held in memory; or
    loose part files without description.

    Nothing is unpacked to disk: the archive's entries are read straight into memory, each and
    all of them within the size limits of the settings, and entry names that could point
    outside the archive ("..", a leading "/", a backslash) are refused. */
class FirmwarePackage
{
public:
    static const juce::String metadataFileName_;

    /** A package file; call open() next. */
    explicit FirmwarePackage (const juce::File& file, FirmwareFormatSettings settings = {});

    /** Package bytes held in memory (a download); the file only supplies the extension and the
        name used in messages. Call open() next. */
    FirmwarePackage (const juce::File& file, juce::MemoryBlock data, bool dataCiphered,
                     FirmwareFormatSettings settings = {});

    /** Loose part files, read at once; valid when they all passed. The type comes from the
        first part's header, so a type-9 part list cannot be used this way. */
    explicit FirmwarePackage (const std::vector<juce::File>& partFiles, FirmwareFormatSettings settings = {});

    FirmwarePackage (FirmwarePackage&&) noexcept = default;
    FirmwarePackage& operator= (FirmwarePackage&&) noexcept = default;
    ~FirmwarePackage();

    /** Reads the package; on success the package becomes valid. */
    juce::Result open();

    /** The integer of the first child of the metadata named `tag` (ignoring case); a missing
        tag, a text that is not a number and the number 0 fail. */
    std::pair<juce::Result, int> getIntTagValue (const juce::String& tag) const;

    /** Reads loose part files into the parts, in order. */
    juce::Result initializeParts (const std::vector<juce::File>& files);

    bool isValid() const noexcept { return valid; }
    int getType() const noexcept { return type; }
    bool hasEmbeddedProductType() const noexcept { return hasEmbeddedProductType_; }
    int getEmbeddedProductType() const noexcept { return embeddedProductType; }
    const FirmwarePartHeader* getMainHeader() const noexcept { return mainHeader.get(); }
    const std::vector<FirmwarePart>& getParts() const noexcept { return parts; }
    const juce::XmlElement* getMetadata() const noexcept { return metadata.get(); }
    const juce::File& getFile() const noexcept { return file; }
    const FirmwareFormatSettings& getSettings() const noexcept { return settings_; }

    /** True when the archive entry name stays inside the archive. */
    static bool isSafeEntryName (const juce::String& name);

private:
    struct PartSource
    {
        juce::String fileName;   // the name used in messages and for the ".kfa"/".kfb" rule
        juce::File file;         // a loose part file, read on demand
        juce::MemoryBlock data;  // or the bytes of an archive entry
        bool inMemory = false;
    };

    juce::Result initializePartSources (std::vector<PartSource>& sources);
    bool readLooseFile (const juce::File& source, juce::MemoryBlock& out) const;
    juce::Result readArchive (juce::MemoryBlock& zipBytes);
    juce::Result loadPackageBytes (juce::MemoryBlock& zipBytes);

    bool valid = false;
    std::unique_ptr<juce::XmlElement> metadata;
    juce::File file;
    int type = 0;
    bool hasEmbeddedProductType_ = false;
    int embeddedProductType = -1;
    std::unique_ptr<FirmwarePartHeader> mainHeader;
    std::vector<FirmwarePart> parts;
    juce::MemoryBlock data;
    bool dataCiphered = false;
    FirmwareFormatSettings settings_;
};

/** Builds firmware packages in the formats that FirmwarePackage reads: for the firmware build's
    tools, the simulated unit and tests. */
struct FirmwarePackageBuilder
{
    struct Entry
    {
        juce::String name;
        juce::MemoryBlock data;
    };

    /** A 19-byte part header, masked. */
    static juce::MemoryBlock makePartHeader (int partId, common::VersionNumber firmwareVersion,
                                             common::VersionNumber headerVersion = { 1, 0 },
                                             juce::Time buildTime = juce::Time (2020, 0, 1, 0, 0, 0, 0, true),
                                             int code = 1,
                                             juce::uint8 mask = FirmwareFormatSettings::defaultPartHeaderMask);

    /** A part file: its header followed by the payload. */
    static juce::MemoryBlock makePartFile (int partId, common::VersionNumber firmwareVersion,
                                           const juce::MemoryBlock& payload,
                                           juce::uint8 mask = FirmwareFormatSettings::defaultPartHeaderMask);

    /** "firmware.xml" text for a type, an optional embedded product type (negative: none) and
        the parts as (type attribute, entry name). */
    static juce::String makeMetadata (int dravonType, int embeddedProductType,
                                      const std::vector<std::pair<juce::String, juce::String>>& parts);

    /** A zip archive of the entries, in order. */
    static juce::MemoryBlock makeZip (const std::vector<Entry>& entries);

    /** The ciphered container around zip bytes. */
    static juce::MemoryBlock makeCiphered (const juce::MemoryBlock& zipBytes, const FirmwareFormatSettings& settings = {});
};
} // namespace dravon
