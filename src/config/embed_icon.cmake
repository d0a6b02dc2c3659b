# Writes the bytes of INPUT as a C++ array behind default_icon_png() into OUTPUT.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp" "#pragma once\n#include <cstdint>\n#include <span>\nnamespace orvane::config {\n"
    "inline constexpr std::uint8_t default_icon_bytes[] = {${bytes}};\n"
    "inline std::span<const std::uint8_t> default_icon_png() { return default_icon_bytes; }\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
