#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::updater {

struct PublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

// `encoded` is the Base64 text of a whole minisign public-key file (comment line and key line).
std::expected<PublicKey, std::string> parse_public_key(std::string_view encoded);

// Checks, before anything is downloaded, that `signature` is a well-formed minisign signature made with `key`.
std::expected<void, std::string> check_signature_key(const PublicKey& key, std::string_view signature);

// Checks a minisign signature (the .minisig text, or its Base64) over the file's content: the key id, the
// signature in either the legacy (Ed) or the prehashed BLAKE2b-512 (ED) form, and the trusted comment's
// global signature. Errors are texts a user can read.
std::expected<void, std::string> verify_file(const PublicKey& key, std::string_view signature,
                                             const std::filesystem::path& file);

} // namespace orvane::updater
