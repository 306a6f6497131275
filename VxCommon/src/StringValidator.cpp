#include <VxCommon/StringValidator.h>

// GCC 12 warns falsely about the library's own regex internals.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

namespace common
{
bool StringValidator::isValidEmailAddress (const juce::String& text)
{
    // The matcher recurses per character; an address is at most 254 characters, so a longer
    // text is refused before it can exhaust the stack.
    constexpr size_t maximumLength = 320;
    const auto utf8 = text.toStdString();
    if (utf8.size() > maximumLength)
        return false;

    static const std::regex pattern (R"((?:(?:[^<>()\[\].,;:\s@"]+(?:\.[^<>()\[\].,;:\s@"]+)*)|".+")@(?:(?:[^<>()\[\].,;:\s@"]+\.)+[^<>()\[\].,;:\s@"]{2,}))",
                                     std::regex::ECMAScript);
    return std::regex_match (utf8, pattern);
}
} // namespace common
