/*
 * Turns the text of an asset manifest into a checked list of entries, and answers questions about
 * an entry's options and output files. parseManifest fills one Entry per line, validating as it
 * goes, and uses the entry's own option and output lookups for its last checks. A rejected line
 * goes through fail, whose exception ends the parse, so a caller gets the whole list or none of
 * it.
 */
#include "Manifest.h"

#include <set>
#include <stdexcept>

namespace assetgen
{
namespace
{
[[noreturn]] void fail (int line, const juce::String& message)
{
    throw std::runtime_error (("manifest line " + juce::String (line) + ": " + message).toStdString());
}

/** The frame size written into a film strip's name ("knob_64x48.png"), or none. */
bool sizeFromName (const juce::String& path, int& w, int& h)
{
    const auto base = path.fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false);
    const auto suffix = base.fromLastOccurrenceOf ("_", false, false);
    if (! suffix.containsOnly ("0123456789x") || ! suffix.contains ("x"))
        return false;
    w = suffix.upToFirstOccurrenceOf ("x", false, false).getIntValue();
    h = suffix.fromFirstOccurrenceOf ("x", false, false).getIntValue();
    return w > 0 && h > 0;
}
} // namespace

const juce::StringArray& knownKinds()
{
    static const juce::StringArray kinds { "panel", "knob", "fader", "vu", "led", "tubes", "button", "slice", "icon",
                                           "mic", "stand", "cabinet", "room", "screen", "separator", "logo", "cursor",
                                           "switch", "mask", "checkbox" };
    return kinds;
}

juce::String Entry::option (const juce::String& name, const juce::String& fallback) const
{
    const auto found = options.find (name);
    return found == options.end() ? fallback : found->second;
}

// Text that does not start with a number reads as 0, not as the fallback, which stands in only for
// a missing name.
int Entry::optionInt (const juce::String& name, int fallback) const
{
    const auto found = options.find (name);
    return found == options.end() ? fallback : found->second.getIntValue();
}

juce::Colour Entry::optionColour (const juce::String& name, juce::Colour fallback) const
{
    const auto found = options.find (name);
    // The top byte is forced to ff, so a parsed colour is opaque: "c9a227" becomes 0xffc9a227.
    return found == options.end() ? fallback : juce::Colour ((juce::uint32) (0xff000000u | (juce::uint32) found->second.getHexValue32()));
}

juce::String variantPath (const juce::String& path, const juce::String& suffix)
{
    const auto dot = path.lastIndexOfChar ('.');
    const auto slash = path.lastIndexOfChar ('/');
    // True when the file name has no dot or starts with its only one, as in "gui/.png"; the suffix
    // then goes at the end. In "a.b/close" dot is 1 and slash 3, so the folder's dot does not
    // split the path.
    if (dot <= slash + 1)
        return path + suffix;
    return path.substring (0, dot) + suffix + path.substring (dot);
}

std::vector<Entry::Output> Entry::outputs() const
{
    // Each variant is a whole strip: 31 frames of height 48 give 1488.
    const int fullHeight = height * frames;
    if (kind == "button")
        return { { path, width, fullHeight }, { variantPath (path, "_over"), width, fullHeight }, { variantPath (path, "_down"), width, fullHeight } };
    if (kind == "slice")
        return { { variantPath (path, "_up"), width, fullHeight }, { variantPath (path, "_down"), width, fullHeight } };
    return { { path, width, fullHeight } };
}

std::vector<Entry> parseManifest (const juce::String& text)
{
    std::vector<Entry> entries;
    std::set<juce::String> written;
    int lineNumber = 0;
    for (auto line : juce::StringArray::fromLines (text))
    {
        // Counted before blank lines are skipped, so messages give the line as an editor shows it.
        ++lineNumber;
        // A "#" cuts the line wherever it stands, even inside an option, so a colour value has to
        // be written without one.
        line = line.upToFirstOccurrenceOf ("#", false, false).trim();
        if (line.isEmpty())
            continue;

        juce::StringArray words;
        words.addTokens (line, " \t", "");
        words.removeEmptyStrings();
        if (words.size() < 3)
            fail (lineNumber, "expected \"kind path WxH\"");

        Entry entry;
        entry.line = lineNumber;
        entry.kind = words[0];
        entry.path = words[1];
        if (! knownKinds().contains (entry.kind))
            fail (lineNumber, "unknown kind " + entry.kind);
        if (! (entry.path.endsWithIgnoreCase (".png") || entry.isJpeg()) || entry.path.startsWithChar ('/') || entry.path.contains (".."))
            fail (lineNumber, "not a relative PNG or JPEG path: " + entry.path);

        const auto size = words[2];
        entry.width = size.upToFirstOccurrenceOf ("x", false, false).getIntValue();
        entry.height = size.fromFirstOccurrenceOf ("x", false, false).getIntValue();
        if (! size.containsChar ('x') || entry.width <= 0 || entry.height <= 0 || entry.width > 4096 || entry.height > 4096)
            fail (lineNumber, "bad size " + size);

        for (int i = 3; i < words.size(); ++i)
        {
            if (! words[i].containsChar ('='))
                fail (lineNumber, "expected name=value, got " + words[i]);
            // A repeated name keeps its last value; only the first "=" splits, so a value may
            // contain more.
            entry.options[words[i].upToFirstOccurrenceOf ("=", false, false)] = words[i].fromFirstOccurrenceOf ("=", false, false);
        }
        entry.frames = entry.optionInt ("frames", 1);
        if (entry.frames < 1 || entry.frames * entry.height > 16384)
            fail (lineNumber, "bad frame count");

        int nameW = 0, nameH = 0;
        // Only film strips are held to the size in their name; a single picture may differ from
        // it.
        if (sizeFromName (entry.path, nameW, nameH) && entry.frames > 1 && (nameW != entry.width || nameH != entry.height))
            fail (lineNumber, "the name's frame size differs from " + size);

        // Outputs are compared, not just listed paths: a button "a.png" also claims "a_over.png"
        // and "a_down.png", so a later icon "a_down.png" is refused.
        for (const auto& output : entry.outputs())
            if (! written.insert (output.path).second)
                fail (lineNumber, output.path + " is listed twice");

        entries.push_back (std::move (entry));
    }
    return entries;
}
} // namespace assetgen
