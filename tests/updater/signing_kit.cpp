/*
 * Drives the minisign command-line tool through the shell to make key pairs and signatures in the
 * kit's temporary folder, then reads the resulting files back as byte strings. Base64 helpers
 * built on libsodium's original-variant codec turn key files into the form the updater is given,
 * and decode signature fields.
 */
#include "signing_kit.hpp"

#include <cstdlib>
#include <fstream>
#include <sodium.h>
#include <sstream>
#include <stdexcept>

namespace orvane::updater::testing {
namespace {

void run(const std::string& command) {
    // Output is discarded, and any nonzero exit status becomes an exception, so a failed minisign
    // run stops the test instead of leaving files missing.
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

std::string quote(const std::filesystem::path& p) {
    // Single quotes keep paths with spaces as one shell word.
    return "'" + p.string() + "'";
}

} // namespace

std::string SigningKit::make_key(const std::string& name) {
    // -W makes the secret key without a password, so the later signing step needs no input.
    run("minisign -G -W -p " + quote(dir() / (name + ".pub")) + " -s " + quote(dir() / (name + ".key")));
    return base64(test_support::read_bytes(dir() / (name + ".pub")));
}

std::string SigningKit::sign(const std::string& name, const std::filesystem::path& file, bool legacy) {
    // The file name holds the key name and the form, e.g. package.bin.release.legacy.minisig, so
    // signing one file several ways keeps every result.
    const auto sig = dir() / (file.filename().string() + "." + name + (legacy ? ".legacy" : "") + ".minisig");
    run("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + quote(dir() / (name + ".key")) + " -m " +
        quote(file) + " -x " + quote(sig) + " -t 'orvane test release'");
    return test_support::read_bytes(sig);
}

std::filesystem::path SigningKit::write(const std::string& file_name, const std::string& bytes, bool executable) {
    const auto path = dir() / file_name;
    std::ofstream(path, std::ios::binary) << bytes;
    std::filesystem::permissions(path, executable ? std::filesystem::perms(0755) : std::filesystem::perms(0644));
    return path;
}

std::string base64(const std::string& bytes) {
    // The encoded length includes the terminating NUL that sodium_bin2base64 writes.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // Drops that NUL. For example, 3 bytes encode to 4 characters in a 5-byte buffer.
    out.resize(out.size() - 1);
    return out;
}

std::string base64_decode(const std::string& text) {
    // Decoded data is never longer than its Base64 text, so text.size() is enough room.
    std::string out(text.size(), '\0');
    std::size_t len = 0;
    // Any decoding failure returns an empty string, which looks the same as decoding empty text.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return {};
    out.resize(len);
    return out;
}

} // namespace orvane::updater::testing
