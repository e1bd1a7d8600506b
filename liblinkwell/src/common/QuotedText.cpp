/*
 * Cuts text quoted in a log line to its first limit bytes and appends its full size.
 */
#include "common/QuotedText.hpp"

namespace Sarvik {

std::string quoted_text(std::string_view text, std::size_t limit)
{
    if (text.size() <= limit)
        return std::string(text);
    // With limit 200, a 350-byte text gives its first 200 bytes, then "... (350 bytes)".
    return std::string(text.substr(0, limit)) + "... (" + std::to_string(text.size()) + " bytes)";
}

} // namespace Sarvik
