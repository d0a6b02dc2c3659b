/*
 * Parses minisign public keys and signatures with libsodium and verifies a downloaded file with
 * them. Key and signature arrive as text, which is split into lines and Base64-decoded into
 * fixed-size fields. check_signature_key only compares key ids, so a foreign signature is rejected
 * before any download. verify_file repeats that check, then verifies the Ed25519 signature over
 * the file or its BLAKE2b-512 hash, and last the global signature over the trusted comment.
 */
#include "updater/minisign.hpp"

#include <cstring>
#include <fstream>
#include <sodium.h>
#include <vector>

namespace orvane::updater {
namespace {

constexpr const char* malformed_signature = "The update's signature is malformed.";

std::expected<std::vector<std::uint8_t>, std::string> base64(std::string_view text) {
    // Every 4 Base64 characters decode to at most 3 bytes, so this is an upper bound; e.g. 100
    // characters give a 78-byte buffer, which is later shrunk to the decoded length.
    std::vector<std::uint8_t> out(text.size() * 3 / 4 + 3);
    std::size_t len = 0;
    const char* end = nullptr;
    // CR and LF are skipped. end must reach the end of text, so any trailing character that is not
    // Base64 fails the whole input rather than letting it decode in part.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), "\r\n", &len, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::unexpected("not Base64");
    out.resize(len);
    return out;
}

// Splits on LF, drops a CR before it and drops trailing blank lines; e.g. a\r\nb\n\n gives the two
// lines a and b. The views point into text, which must outlive them.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        auto nl = text.find('\n');
        auto line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        out.push_back(line);
        if (nl == std::string_view::npos)
            break;
        text.remove_prefix(nl + 1);
    }
    while (!out.empty() && out.back().empty())
        out.pop_back();
    return out;
}

constexpr std::string_view untrusted_prefix = "untrusted comment:";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// The decoded 74-byte signature line is 2 algorithm bytes, an 8-byte key id and the 64-byte
// Ed25519 signature.
struct Signature {
    char algorithm[2];
    std::array<std::uint8_t, 8> key_id;
    std::array<std::uint8_t, 64> sig;
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_sig;
};

std::expected<Signature, std::string> parse_signature(std::string_view text) {
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return std::unexpected("The update is not signed.");
    // Declared outside the branch because text is repointed at it, and the line views taken below
    // must stay valid.
    std::string decoded;
    if (!text.starts_with(untrusted_prefix)) {
        // Manifests may carry the .minisig file Base64-encoded as one line.
        auto raw = base64(text);
        if (!raw)
            return std::unexpected(malformed_signature);
        decoded.assign(raw->begin(), raw->end());
        text = decoded;
    }
    auto l = lines(text);
    if (l.size() != 4 || !l[0].starts_with(untrusted_prefix) || !l[2].starts_with(trusted_prefix))
        return std::unexpected(malformed_signature);
    auto sig = base64(l[1]);
    auto global = base64(l[3]);
    if (!sig || sig->size() != 74 || !global || global->size() != 64)
        return std::unexpected(malformed_signature);
    Signature s{};
    std::memcpy(s.algorithm, sig->data(), 2);
    std::memcpy(s.key_id.data(), sig->data() + 2, 8);
    std::memcpy(s.sig.data(), sig->data() + 10, 64);
    s.trusted_comment = l[2].substr(trusted_prefix.size());
    std::memcpy(s.global_sig.data(), global->data(), 64);
    return s;
}

std::expected<std::vector<std::uint8_t>, std::string> read_all(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::unexpected("The downloaded update cannot be read.");
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::expected<std::array<std::uint8_t, 64>, std::string> blake2b_of(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::unexpected("The downloaded update cannot be read.");
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, 64);
    // Reads in 64 KiB pieces. The last, short read sets failbit, but gcount still reports its
    // bytes, so they are hashed before the loop ends. Only bad() means a read error.
    std::vector<char> buf(1 << 16);
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buf.data()),
                                  static_cast<unsigned long long>(in.gcount()));
    }
    if (in.bad())
        return std::unexpected("The downloaded update cannot be read.");
    std::array<std::uint8_t, 64> hash{};
    crypto_generichash_final(&state, hash.data(), hash.size());
    return hash;
}

} // namespace

std::expected<PublicKey, std::string> parse_public_key(std::string_view encoded) {
    const std::string bad = "The update key in this build is not a valid minisign public key.";
    if (sodium_init() < 0)
        return std::unexpected("The signature library cannot be initialised.");
    auto file = base64(encoded);
    if (!file)
        return std::unexpected(bad);
    std::string text(file->begin(), file->end());
    // Only the first line that is neither empty nor a comment is taken as the key line: 42 bytes,
    // made of the Ed tag, the 8-byte key id and the 32-byte public key.
    for (auto line : lines(text)) {
        if (line.starts_with(untrusted_prefix) || line.empty())
            continue;
        auto raw = base64(line);
        if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd')
            return std::unexpected(bad);
        PublicKey key;
        std::memcpy(key.key_id.data(), raw->data() + 2, 8);
        std::memcpy(key.key.data(), raw->data() + 10, 32);
        return key;
    }
    return std::unexpected(bad);
}

std::expected<void, std::string> check_signature_key(const PublicKey& key, std::string_view signature) {
    auto sig = parse_signature(signature);
    if (!sig)
        return std::unexpected(sig.error());
    // Only the key id is compared here; no cryptographic check happens until verify_file.
    if (sig->key_id != key.key_id)
        return std::unexpected("The update was signed with a key this program does not trust.");
    return {};
}

std::expected<void, std::string> verify_file(const PublicKey& key, std::string_view signature,
                                             const std::filesystem::path& file) {
    if (sodium_init() < 0)
        return std::unexpected("The signature library cannot be initialised.");
    if (auto checked = check_signature_key(key, signature); !checked)
        return checked;
    // Parsing again cannot fail, because check_signature_key just succeeded on the same text.
    auto sig = parse_signature(signature);

    int verified = -1;
    // ED signs the BLAKE2b-512 hash of the content, so the file is streamed. Ed signs the raw
    // bytes, so the whole file is read into memory.
    if (sig->algorithm[0] == 'E' && sig->algorithm[1] == 'D') {
        auto hash = blake2b_of(file);
        if (!hash)
            return std::unexpected(hash.error());
        verified = crypto_sign_verify_detached(sig->sig.data(), hash->data(), hash->size(), key.key.data());
    } else if (sig->algorithm[0] == 'E' && sig->algorithm[1] == 'd') {
        auto data = read_all(file);
        if (!data)
            return std::unexpected(data.error());
        verified = crypto_sign_verify_detached(sig->sig.data(), data->data(), data->size(), key.key.data());
    } else {
        return std::unexpected("The update's signature uses an unsupported algorithm.");
    }
    if (verified != 0)
        return std::unexpected("The downloaded update does not match its signature.");

    // The global signature covers the 64 signature bytes followed by the trusted comment text, so
    // a changed comment fails even when the file itself checks out.
    std::vector<std::uint8_t> global(sig->sig.begin(), sig->sig.end());
    global.insert(global.end(), sig->trusted_comment.begin(), sig->trusted_comment.end());
    if (crypto_sign_verify_detached(sig->global_sig.data(), global.data(), global.size(), key.key.data()) != 0)
        return std::unexpected("The update's signature comment has been altered.");
    return {};
}

} // namespace orvane::updater
