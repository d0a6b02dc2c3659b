#pragma once

#include "session_store/commands.hpp"
#include "temp_dir.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace orvane::session_store::testing {

// The store's commands over a credential store of type `Store`, with the per-user data folder in a temporary folder
// and the warnings kept for the case to read.
template <typename Store> class StoreTest : public ::testing::Test {
public:
    DataDirResolver data_dir() {
        return [this] { return std::expected<std::filesystem::path, std::string>(tmp.path()); };
    }
    Backends backends() { return Backends{store, data_dir(), warnings}; }
    std::filesystem::path folder() const { return tmp.path() / "Veldaro" / "Orvane"; }
    std::filesystem::path file() const { return folder() / "session.json"; }
    std::filesystem::path marker() const { return folder() / "session.resync"; }

    TempDir tmp;
    Store store;
    std::ostringstream warnings;
};

} // namespace orvane::session_store::testing
