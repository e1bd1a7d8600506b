// Bytes that a module sent or a file holds, as a log line quotes them: at
// most a few hundred of them, so that a damaged recording or a misbehaving
// module costs a line, not the size of what it sent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Sarvik {

// The most bytes of received or recorded text that one quote shows.
constexpr std::size_t quoted_text_limit = 200;

// The text whole when it is at most `limit` bytes long; else its first
// `limit` bytes followed by "... (<size> bytes)", its whole length. The
// bytes are quoted as they are (a NUL or a line end included).
std::string quoted_text(std::string_view text, std::size_t limit = quoted_text_limit);

} // namespace Sarvik
