#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::launcher {

// What a second start tells the running copy, framed as the program's single-instance service reads it: a 32-bit
// length, then the magic number, the arguments, the working directory and the launcher's activation token in Qt's
// data-stream form (version 6.0, big-endian, strings as UTF-16). Byte strings are read as UTF-8 as Qt reads the
// command line: a leading byte order mark is dropped and every byte of a broken sequence becomes U+FFFD.
std::string hand_over_message(const std::vector<std::string>& args, std::string_view cwd,
                              std::string_view activation_token);

// The same frame from texts already decoded, as the program holds its command line.
std::string hand_over_message(const std::vector<std::u16string>& args, std::u16string_view cwd,
                              std::u16string_view activation_token);

// UTF-8 bytes as UTF-16 code units, by the rules above.
std::u16string utf16_from_local(std::string_view bytes);

} // namespace orvane::launcher
