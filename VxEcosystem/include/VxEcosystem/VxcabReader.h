#pragma once

#include <VxEcosystem/Cabinet.h>

#include <map>
#include <memory>

namespace ecosystem
{
/** Reader of the cabinet document: a zlib-compressed XML document with the root
    "DravonCab" that carries a cabinet's attributes, description and microphones and, as
    hexadecimal "Data" attributes, its pictures and its IR data. Reading fills a cabinet and
    moves the embedded data out of the document into a map by name. One reader per use. */
class VxcabReader
{
public:
    VxcabReader();

    VxcabReader (const VxcabReader&) = delete;
    VxcabReader& operator= (const VxcabReader&) = delete;

    /** Clears the data block and the embedded data, then inflates compressed into the data
        block. False for data that is not a zlib stream or inflates beyond the size limit. */
    bool setCompressedData (const juce::MemoryBlock& compressed);

    juce::MemoryBlock& getData() noexcept { return data_; }
    void setTarget (Cabinet* cabinet) noexcept { target_ = cabinet; }

    /** Parses the data block; keeps the document only when its root is "DravonCab". */
    void createXmlDocument();

    /** Fills the target from the document and strips the embedded-data children. False,
        leaving the target untouched, without a document or for a version below 2. */
    bool readCabinet();

    /** Fills the embedded-data map from element's children. */
    void readBinaryData (const juce::XmlElement& element);

    /** The IR data of compressed cabinet data, or an empty block. */
    juce::MemoryBlock extractZel (const juce::MemoryBlock& compressed);

    const juce::XmlElement* getDocument() const noexcept { return document_.get(); }
    const std::map<juce::String, juce::MemoryBlock>& getEmbeddedData() const noexcept { return embedded_; }
    /** Null when the document carried no such data. */
    const juce::MemoryBlock* getEmbeddedData (const juce::String& name) const;

    static const juce::StringArray& getEmbeddedNames();
    static constexpr int minimumVersion = 2;

    /** The studio text as the catalogue shows it: trimmed, with the maker's short name in
        the letter case of the company name. */
    static juce::String normaliseStudio (const juce::String& studio);
    static const juce::String makerShortName;
    static const juce::String makerCompanyName;

private:
    juce::MemoryBlock data_;
    std::unique_ptr<juce::XmlElement> document_;
    Cabinet* target_ = nullptr;
    std::map<juce::String, juce::MemoryBlock> embedded_;
};
} // namespace ecosystem
