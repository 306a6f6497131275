#pragma once

#include <JuceHeader.h>

namespace common
{
/** What may reach the log (scrambled or not) and error texts about web requests.

    Every text that carries a URL or request data goes through redact() before it is logged
    or recorded: values of credential and personal parameters (passwords in any spelling such
    as "pwdR" or "pass", tokens, keys, sessions, e-mail addresses, logins and names) become
    "***", and so does the user information of an address ("user:password@"). */
struct LogRedaction
{
    static constexpr const char* mask = "***";

    /** The text with every sensitive parameter value and address user information masked. */
    static juce::String redact (const juce::String& text);

    /** The text with every address in it cut before its query and fragment: what follows the
        first "?" or "#" of an address ("scheme://" up to white space, a quote or an angle
        bracket) goes. For the log: a page's or a request's parameters may say who the user is
        or carry what the user wrote, which the log has no use for. A bare address is the
        simplest such text. */
    static juce::String withoutQueries (const juce::String& text);

    /** True for a parameter name whose value must not be logged. */
    static bool isSensitiveParameter (const juce::String& name);

    /** True for headers left out of error texts: cookies and authorization. */
    static bool isSensitiveHeader (const juce::String& name);

    /** A text from outside the program (a file or impulse-response name, a path a unit or a
        preset file gave) made safe for one log line: every control character becomes "\n",
        "\r", "\t" or "\xHH" (Unicode controls "\u{HHHH}") and a backslash is doubled,
        so such a text can neither start a forged line nor hide what it holds. */
    static juce::String escapeOutsideText (const juce::String& text);
};
} // namespace common
