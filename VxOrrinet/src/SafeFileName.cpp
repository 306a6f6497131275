#include <VxOrrinet/SafeFileName.h>

#include <climits>
#include <cstdlib>

namespace remote
{
namespace
{
bool isUnsafe (juce::juce_wchar c) noexcept
{
    return c == '/' || c == '\\' || c < 0x20 || c == 0x7f;
}

/** The path with every link resolved; empty when it cannot be resolved (it does not exist). */
juce::String resolved (const juce::File& file)
{
    char buffer[PATH_MAX];
    if (::realpath (file.getFullPathName().toRawUTF8(), buffer) == nullptr)
        return {};
    return juce::String::fromUTF8 (buffer);
}
} // namespace

juce::String SafeFileName::part (const juce::String& text)
{
    juce::String safe;
    int count = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty() && count < maxLength; ++count)
    {
        const auto c = p.getAndAdvance();
        safe += isUnsafe (c) ? juce::juce_wchar ('_') : c;
    }
    while (safe.getNumBytesAsUTF8() > (size_t) maxLength)
        safe = safe.dropLastCharacters (1);
    if (safe.startsWithChar ('.'))
        safe = "_" + safe.substring (1);
    return safe.isEmpty() ? juce::String ("_") : safe;
}

bool SafeFileName::isInside (const juce::File& file, const juce::File& folder)
{
    const auto base = resolved (folder);
    if (base.isEmpty())
        return false;

    // The part of the path that exists is resolved; what does not exist yet cannot be a link,
    // and only plain names may follow.
    juce::StringArray missing;
    auto existing = file;
    auto target = resolved (existing);
    while (target.isEmpty())
    {
        const auto name = existing.getFileName();
        if (name.isEmpty() || name == "." || name == ".." || existing.getParentDirectory() == existing)
            return false;
        missing.insert (0, name);
        existing = existing.getParentDirectory();
        target = resolved (existing);
    }
    auto result = juce::File (target);
    for (const auto& name : missing)
        result = result.getChildFile (name);
    return result.isAChildOf (juce::File (base));
}

} // namespace remote
