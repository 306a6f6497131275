#include <VxDravonModel/PresetFile.h>

#include <VxCommon/GuardedXml.h>
#include <VxCommon/PlainFile.h>
#include <VxCommon/ReplaceFile.h>

namespace dravonmodel
{
const juce::String PresetFile::fileExtension (".kop");

juce::String PresetFile::toText (const juce::XmlElement& root)
{
    return root.toString();   // the framework's default form is the file format's
}

std::unique_ptr<juce::XmlElement> PresetFile::parse (const juce::String& text)
{
    return common::GuardedXml::parse (text, common::GuardedXml::Options ("preset").withMaxBytes (maxFileBytes));
}

juce::Result PresetFile::load (const juce::File& file, std::unique_ptr<juce::XmlElement>& root)
{
    root.reset();

    if (! file.existsAsFile())
        return juce::Result::fail ("Cannot find " + file.getFullPathName());
    // A named pipe picked as a preset would hold the read for ever; a device reads without end.
    if (const auto why = common::whyNotPlainFile (file); why.isNotEmpty())
        return juce::Result::fail ("Cannot read " + file.getFullPathName() + ": " + why);
    if (file.getSize() > maxFileBytes)
        return juce::Result::fail (file.getFullPathName() + " is too large to be a preset file");

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return juce::Result::fail ("Cannot read " + file.getFullPathName());

    juce::MemoryBlock bytes;
    // One byte more than allowed tells a file that grew since its size was looked at.
    in.readIntoMemoryBlock (bytes, (ssize_t) maxFileBytes + 1);
    if ((juce::int64) bytes.getSize() > maxFileBytes)
        return juce::Result::fail (file.getFullPathName() + " is too large to be a preset file");

    root = common::GuardedXml::parse (bytes, common::GuardedXml::Options (file.getFullPathName()).withMaxBytes (maxFileBytes));
    if (root == nullptr)
        return juce::Result::fail (file.getFullPathName() + " is not a valid preset file");
    return juce::Result::ok();
}

juce::Result PresetFile::save (const juce::File& file, const juce::XmlElement& root)
{
    const auto text = toText (root);
    const bool written = common::replaceFileThroughTemporary (file, [&text] (juce::OutputStream& out)
    {
        return out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    });
    if (! written)
        return juce::Result::fail ("Cannot write " + file.getFullPathName());
    return juce::Result::ok();
}
} // namespace dravonmodel
