#include "NamedMessages.h"
#include "ResourceKitFixture.h"

#include <VxCommon/UserMessages.h>

using kittest::PackTest;

namespace
{
/** The placeholder numbers a text holds, "{1}" to "{9}". */
std::set<int> placeholdersOf (const juce::String& text)
{
    std::set<int> found;
    for (int i = text.indexOf ("{"); i >= 0; i = text.indexOf (i + 1, "{"))
        if (text.substring (i).matchesWildcard ("{?}*", true) && juce::CharacterFunctions::isDigit (text[i + 1]))
            found.insert (text[i + 1] - '0');
    return found;
}
} // namespace

TEST_F (PackTest, EveryNamedMessageHasATextWithExactlyItsArguments)
{
    ASSERT_TRUE (messagesLoaded);
    const auto& library = messages;

    for (const auto& message : namedMessages)
    {
        SCOPED_TRACE (message.id);
        ASSERT_TRUE (library.hasString (message.id));
        const auto& text = library.getString (message.id);
        EXPECT_NE (text, library.getMissingText());
        EXPECT_TRUE (text.trim().isNotEmpty());

        std::set<int> expected;
        for (int i = 1; i <= message.arguments; ++i)
            expected.insert (i);
        EXPECT_EQ (placeholdersOf (text), expected) << text;

        // Filled in as the program fills it, no placeholder is left.
        juce::String filled;
        switch (message.arguments)
        {
            case 0: filled = text; break;
            case 1: filled = library.getString (message.id, "a"); break;
            case 2: filled = library.getString (message.id, "a", "b"); break;
            case 3: filled = library.getString (message.id, "a", "b", "c"); break;
            default: filled = library.getString (message.id, "a", "b", "c", "d"); break;
        }
        EXPECT_TRUE (placeholdersOf (filled).empty()) << filled;
    }
}

TEST_F (PackTest, ListValuesHaveANamePerValue)
{
    ASSERT_TRUE (messagesLoaded);
    const auto& library = messages;
    struct List
    {
        const char* group;
        int count;
    };
    for (const auto& list : { List { "Common/RoomNames/", 9 }, List { "Common/PowerAmpNames/", 8 }, List { "Common/BankNames/Bank", 4 } })
        for (int value = 0; value < list.count; ++value)
            EXPECT_TRUE (library.hasString (list.group + juce::String (value))) << list.group << value;
    EXPECT_TRUE (library.hasString ("Dialogs/CabinetSelection/Other"));
}
