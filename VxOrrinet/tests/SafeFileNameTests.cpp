/*
 * Checks how text from elsewhere becomes a single file name part, and how a path is judged to lie
 * inside a folder. The first two tests need no disk: they pass text to part() and compare the
 * replacement of characters and the cut by length. The last one builds real folders and symbolic
 * links in a temporary folder, because isInside() has to follow links and a comparison of path
 * text would miss them.
 */
#include <VxOrrinet/SafeFileName.h>

#include <testsupport/TempFolder.h>

#include <gtest/gtest.h>

namespace
{
using remote::SafeFileName;

TEST (SafeFileName, OutsideTextBecomesOneHarmlessPart)
{
    struct Case { juce::String text, expected; };
    // Separators and control characters become one underscore each, but only a leading dot is
    // replaced. So "../../x" gives "_", ".", "_", "..", "_", "x", and later dots stay. Empty text
    // still yields a usable name, "_".
    const Case cases[] = {
        { "Lead", "Lead" },
        { "007-Lead.kop", "007-Lead.kop" },
        { "Cab 4x12 (V30)", "Cab 4x12 (V30)" },
        { juce::CharPointer_UTF8 ("Salle \xc3\xa0 Paris"), juce::CharPointer_UTF8 ("Salle \xc3\xa0 Paris") },
        { "a/b", "a_b" },
        { "a\\b", "a_b" },
        { "../../x", "_._.._x" },
        { ".hidden", "_hidden" },
        { "..", "_." },
        { "tab\there\nand\x7f", "tab_here_and_" },
        { "", "_" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SafeFileName::part (c.text), c.expected) << c.text;
}

TEST (SafeFileName, LongNamesAreCutInCharactersAndInBytes)
{
    EXPECT_EQ (SafeFileName::part (juce::String::repeatedString ("x", 300)).length(), SafeFileName::maxLength);
    // This character takes two bytes in UTF-8, so the byte limit bites first: maxLength / 2
    // characters fill maxLength bytes.
    const auto wide = SafeFileName::part (juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 300));
    EXPECT_LE (wide.getNumBytesAsUTF8(), (size_t) SafeFileName::maxLength);
    EXPECT_EQ (wide.length(), SafeFileName::maxLength / 2) << "no character is split";
}

TEST (SafeFileName, ContainmentIsJudgedOnResolvedLinks)
{
    testsupport::TempFolder temp;
    const auto folder = temp.getChildFile ("backup");
    const auto outside = temp.getChildFile ("elsewhere");
    ASSERT_TRUE (folder.getChildFile ("Presets").createDirectory());
    ASSERT_TRUE (outside.createDirectory());
    temp.writeFile ("backup/Presets/007-Lead.kop", "x");
    temp.writeFile ("elsewhere/secret.kop", "x");
    ASSERT_TRUE (outside.createSymbolicLink (folder.getChildFile ("Linked"), true));
    ASSERT_TRUE (outside.getChildFile ("secret.kop").createSymbolicLink (folder.getChildFile ("Presets/link.kop"), true));

    EXPECT_TRUE (SafeFileName::isInside (folder.getChildFile ("Presets/007-Lead.kop"), folder));
    EXPECT_TRUE (SafeFileName::isInside (folder.getChildFile ("Presets/not-yet.kop"), folder)) << "judged by its folder";
    // The path text starts with the folder, but Linked leads to elsewhere. The same holds below
    // for a link to a single file and for a file not yet there, whose parent is the link.
    EXPECT_FALSE (SafeFileName::isInside (folder.getChildFile ("Linked/secret.kop"), folder));
    EXPECT_FALSE (SafeFileName::isInside (folder.getChildFile ("Presets/link.kop"), folder));
    EXPECT_FALSE (SafeFileName::isInside (folder.getChildFile ("Linked/new.kop"), folder));
    EXPECT_FALSE (SafeFileName::isInside (outside.getChildFile ("secret.kop"), folder));
    EXPECT_FALSE (SafeFileName::isInside (folder, folder)) << "the folder itself is not inside";
    EXPECT_FALSE (SafeFileName::isInside (folder.getChildFile ("Presets/x"), temp.getChildFile ("missing")));
}
} // namespace
