#pragma once

#include "support/temp_dir.hpp"

#include <cstddef>
#include <string>

// The shared temporary folders and file helpers under the names these tests use, and the long texts they store.
namespace orvane::session_store::testing {

using test_support::read_bytes;
using test_support::TempDir;
using test_support::write_bytes;

inline std::string repeat(const std::string& unit, std::size_t times) {
    std::string out;
    out.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += unit;
    return out;
}

} // namespace orvane::session_store::testing
