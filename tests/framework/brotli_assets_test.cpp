// The embedder's output read back by the framework: Brotli streams, CSP hashes, the asset table.
#include "embed.hpp"
#include "framework/brotli_stream.hpp"
#include "framework/embedded_assets.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sodium.h>

namespace fw = orvane::framework;
namespace tools = orvane::tools;

namespace {

// The fixed seed 42 gives the same bytes on every run, so a failure can be replayed; each engine
// output is cut to its low 8 bits. For the same reason, random_bytes(50000) is the first 50000
// bytes of random_bytes(70000).
std::string random_bytes(std::size_t size) {
    std::mt19937 engine(42);
    std::string out(size, '\0');
    for (char& c : out) {
        c = static_cast<char>(engine() & 0xff);
    }
    return out;
}

// Four inputs: empty, a short page, 300000 copies of one byte, and 70000 noise bytes. Each must
// give a nonempty stream, the empty one too, and decompress to exactly the input.
TEST(Brotli, StreamsDecompressToTheFileByteForByte) {
    for (const std::string& data :
         {std::string(), std::string("<!doctype html><p>hello</p>"), std::string(300000, 'a'), random_bytes(70000)}) {
        const auto stream = tools::brotli_compress(data);
        ASSERT_FALSE(stream.empty());
        const auto back = fw::brotli_decompress(stream);
        ASSERT_TRUE(back.has_value()) << back.error();
        EXPECT_EQ(*back, data);
    }
}

// Noise cannot shrink, so for 50000 bytes the stream must be 50001 to 50008 bytes long.
TEST(Brotli, IncompressibleFileIsStoredOnlyAFewBytesLonger) {
    const std::string data = random_bytes(50000);
    const auto stream = tools::brotli_compress(data);
    EXPECT_GT(stream.size(), data.size());
    EXPECT_LE(stream.size(), data.size() + 8);
}

TEST(Brotli, DamagedStreamsAreErrorsNotData) {
    const auto stream = tools::brotli_compress(std::string(10000, 'x') + "tail");
    // Three damaged inputs: 2 bytes cut off the end, a zero byte after a complete stream, and four
    // 0xff bytes. Each must give an error rather than partial output, so trailing bytes are not
    // ignored.
    const std::span<const std::uint8_t> truncated(stream.data(), stream.size() - 2);
    EXPECT_FALSE(fw::brotli_decompress(truncated).has_value());
    auto trailing = stream;
    trailing.push_back(0);
    EXPECT_FALSE(fw::brotli_decompress(trailing).has_value());
    const std::vector<std::uint8_t> garbage{0xff, 0xff, 0xff, 0xff};
    EXPECT_FALSE(fw::brotli_decompress(garbage).has_value());
}

TEST(CspHash, KnownDigestInHashSourceForm) {
    // Hashing needs libsodium set up first; it returns 0, or 1 when already set up, and -1 on
    // failure.
    ASSERT_GE(sodium_init(), 0);
    const auto hash = tools::csp_hash("abc");
    EXPECT_EQ(hash, "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
    // 53 characters: 8 for the opening quote and sha256-, 44 for the base64 of a 32-byte digest,
    // and 1 for the closing quote.
    EXPECT_EQ(hash.size(), 53u);
}

// The tag name matches in any case, and a script with a src attribute is left out even though it
// is empty; only the text between the tags is returned.
TEST(InlineScripts, OnlyScriptsWithoutSource) {
    const auto scripts = tools::inline_scripts(
        "<head><script type=\"module\" crossorigin src=\"/assets/a.js\"></script><SCRIPT>let a=1;</SCRIPT></head>");
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0], "let a=1;");
}

class BundleFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the run's random seed and this fixture's address, so concurrent
        // runs and tests never share a tree.
        root_ = std::filesystem::temp_directory_path() /
                ("orvane-bundle-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(root_ / "assets");
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(root_ / name, std::ios::binary) << text;
    }
    std::filesystem::path root_;
};

// The module script holds abc, so its hash is the one from the CspHash test. The page has no
// inline script, so its single entry pairs its path with an empty list.
TEST_F(BundleFolder, EveryFileWithTheScriptHashAndTheInlineHashesPerPage) {
    ASSERT_GE(sodium_init(), 0);
    write("index.html", "<html><head><script type=\"module\" src=\"/assets/app.js\"></script></head></html>");
    write("assets/app.js", "abc");
    write("assets/app.css", "body{}");
    const auto bundle = tools::bundle_folder(root_);
    ASSERT_TRUE(bundle.has_value()) << bundle.error();
    ASSERT_EQ(bundle->files.size(), 3u);
    EXPECT_EQ(bundle->script_hashes, std::vector<std::string>{"'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='"});
    ASSERT_EQ(bundle->inline_script_hashes.size(), 1u);
    EXPECT_EQ(bundle->inline_script_hashes[0].first, "/index.html");
    EXPECT_TRUE(bundle->inline_script_hashes[0].second.empty());

    // Lookups are exact: case, the leading slash and a trailing slash each decide whether a path
    // is found.
    std::vector<fw::Asset> table;
    for (const auto& file : bundle->files) {
        table.push_back({file.path, file.brotli});
    }
    fw::EmbeddedAssets assets{table, bundle->script_hashes, {}};
    const auto* css = assets.find("/assets/app.css");
    ASSERT_NE(css, nullptr);
    EXPECT_EQ(fw::brotli_decompress(css->brotli).value(), "body{}");
    EXPECT_EQ(assets.find("/assets/APP.css"), nullptr);
    EXPECT_EQ(assets.find("assets/app.css"), nullptr);
    EXPECT_EQ(assets.find("/assets/app.css/"), nullptr);

    const auto source = tools::render_source(*bundle);
    EXPECT_NE(source.find("{\"/assets/app.js\", {kFile"), std::string::npos);
    EXPECT_NE(source.find("'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='"), std::string::npos);
}

TEST_F(BundleFolder, FolderWithoutShellIsRefused) {
    write("assets/app.js", "abc");
    const auto bundle = tools::bundle_folder(root_);
    ASSERT_FALSE(bundle.has_value());
    EXPECT_NE(bundle.error().find("npm run build"), std::string::npos);
}

} // namespace
