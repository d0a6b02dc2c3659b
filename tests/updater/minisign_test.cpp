/*
 * Checks minisign signature checking using keys and signatures made by the real minisign tool
 * through SigningKit. Each test starts with a trusted key named release and a package of 100000
 * 'p' bytes followed by 'end'. It signs the package in the prehashed or legacy form. It then
 * expects verify_file to accept the signature or to return one exact error message.
 */
#include "signing_kit.hpp"
#include "updater/minisign.hpp"

#include <gtest/gtest.h>

namespace orvane::updater {
namespace {

using testing::base64;
using testing::SigningKit;

class Minisign : public ::testing::Test {
protected:
    void SetUp() override {
        // value() is called unchecked, so a key that fails to parse stops the setup before any
        // test body runs.
        key = parse_public_key(kit.make_key("release")).value();
        package = kit.write("package.bin", std::string(100000, 'p') + "end");
    }
    SigningKit kit;
    PublicKey key;
    std::filesystem::path package;
};

std::string algorithm_of(const std::string& minisig) {
    // The untrusted comment line comes first, so the Base64 signature starts after the first
    // newline. Four characters decode to three bytes, of which substr keeps two.
    auto line = minisig.substr(minisig.find('\n') + 1, 4); // 4 Base64 characters hold the 2-byte tag
    return testing::base64_decode(line).substr(0, 2);
}

TEST_F(Minisign, PrehashedAndLegacySignaturesVerify) {
    const auto prehashed = kit.sign("release", package);
    const auto legacy = kit.sign("release", package, true);
    ASSERT_EQ(algorithm_of(prehashed), "ED");
    // The legacy flag passes -l to minisign, giving the 'Ed' tag. The default form signs a hash of
    // the file and is tagged 'ED'.
    ASSERT_EQ(algorithm_of(legacy), "Ed");
    EXPECT_TRUE(verify_file(key, prehashed, package));
    EXPECT_TRUE(verify_file(key, legacy, package));
}

TEST_F(Minisign, Base64OfTheSignatureFileVerifies) {
    // verify_file also accepts the whole signature file wrapped in one more layer of Base64.
    EXPECT_TRUE(verify_file(key, base64(kit.sign("release", package)), package));
}

TEST_F(Minisign, OneChangedByteFailsBothForms) {
    const auto prehashed = kit.sign("release", package);
    const auto legacy = kit.sign("release", package, true);
    // Both signatures were made before this rewrite, which changes only the final byte of the
    // 100003-byte file.
    kit.write("package.bin", std::string(100000, 'p') + "enD");
    EXPECT_EQ(verify_file(key, prehashed, package).error(), "The downloaded update does not match its signature.");
    EXPECT_EQ(verify_file(key, legacy, package).error(), "The downloaded update does not match its signature.");
}

TEST_F(Minisign, AnotherKeyIsRefusedByItsId) {
    kit.make_key("stranger");
    // A second key pair from the same kit must give the untrusted-key message, not a content
    // mismatch.
    EXPECT_EQ(verify_file(key, kit.sign("stranger", package), package).error(),
              "The update was signed with a key this program does not trust.");
}

TEST_F(Minisign, AlteredTrustedCommentIsRefused) {
    auto sig = kit.sign("release", package);
    auto at = sig.find("orvane test release");
    ASSERT_NE(at, std::string::npos);
    // Uppercases the first six characters of the trusted comment set with -t. The package is
    // unchanged, so only the signature over the comment can catch this.
    sig.replace(at, 6, "ORVANE");
    EXPECT_EQ(verify_file(key, sig, package).error(), "The update's signature comment has been altered.");
}

TEST_F(Minisign, MissingOrGarbledSignaturesAreRefused) {
    EXPECT_EQ(verify_file(key, "", package).error(), "The update is not signed.");
    // An empty string counts as unsigned, but any non-empty text that fails to parse is reported
    // as malformed.
    EXPECT_EQ(verify_file(key, "untrusted comment: x\nnot base64\n", package).error(),
              "The update's signature is malformed.");
    EXPECT_EQ(verify_file(key, "%%%", package).error(), "The update's signature is malformed.");
}

TEST(MinisignKey, RefusesWhatIsNotAPublicKeyFile) {
    // Each string must make parse_public_key test false. The failing string is streamed so the
    // message names the case.
    for (const char* bad : {"", "not base64!", "dW50cnVzdGVkIGNvbW1lbnQ6IHgK" /* comment line only */})
        EXPECT_FALSE(parse_public_key(bad)) << bad;
}

} // namespace
} // namespace orvane::updater
