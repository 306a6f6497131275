#include <testsupport/TempFolder.h>

namespace testsupport
{
TempFolder::TempFolder()
    : folder_ (juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("vxtest", "", false))
{
    folder_.createDirectory();
}

TempFolder::~TempFolder()
{
    folder_.deleteRecursively();
}

juce::File TempFolder::writeFile (const juce::String& relativePath, const juce::String& text) const
{
    auto f = folder_.getChildFile (relativePath);
    f.getParentDirectory().createDirectory();
    f.replaceWithText (text, false, false, nullptr);
    return f;
}

juce::File TempFolder::writeFile (const juce::String& relativePath, const juce::MemoryBlock& data) const
{
    auto f = folder_.getChildFile (relativePath);
    f.getParentDirectory().createDirectory();
    f.replaceWithData (data.getData(), data.getSize());
    return f;
}
} // namespace testsupport
