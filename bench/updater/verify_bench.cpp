// Signature verification of a package the size of the executable, in both minisign forms. Needs `minisign`.
#include "updater/minisign.hpp"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sodium.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Created once per process, as a static in verify: a private temporary folder with a 64 MiB
// package, a fresh minisign key pair and two signatures; the destructor removes the folder.
struct Fixture {
    Fixture() {
        // mkdtemp rewrites the XXXXXX in place, so the template needs a writable buffer of its
        // own.
        std::string tmpl = (fs::temp_directory_path() / "orvane-verify-bench.XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        // 64 << 20 is 67,108,864 bytes of 'x'.
        std::ofstream(dir / "package", std::ios::binary) << std::string(64 << 20, 'x');
        const auto d = "'" + dir.string() + "'";
        // ok is true only if key generation (-W, no password) and both signings succeed; -x names
        // the outputs ED and Ed, and -l makes the second in the legacy form.
        ok =
            std::system(("(cd " + d + " && minisign -G -W -p k.pub -s k.key && minisign -S -s k.key -m package -x ED " +
                         "&& minisign -S -l -s k.key -m package -x Ed) >/dev/null 2>&1")
                            .c_str()) == 0;
    }
    ~Fixture() { fs::remove_all(dir); }
    std::string read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    fs::path dir;
    bool ok = false;
};

void verify(benchmark::State& state, const char* form) {
    static Fixture fixture;
    if (!fixture.ok)
        return state.SkipWithError("minisign failed");
    const auto pub = fixture.read("k.pub");
    // The raw k.pub bytes are base64-encoded for parse_public_key; the encoded length counts a
    // trailing NUL, which pop_back drops.
    std::string b64(sodium_base64_ENCODED_LEN(pub.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b64.data(), b64.size(), reinterpret_cast<const unsigned char*>(pub.data()), pub.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    b64.pop_back();
    const auto key = orvane::updater::parse_public_key(b64).value();
    const auto signature = fixture.read(form);
    for (auto _ : state)
        if (!orvane::updater::verify_file(key, signature, fixture.dir / "package"))
            return state.SkipWithError("verification failed");
    // Iterations times 67,108,864 bytes, computed in 64 bits.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (64 << 20));
}

void BM_VerifyPrehashed64MiB(benchmark::State& state) {
    verify(state, "ED");
}
void BM_VerifyLegacy64MiB(benchmark::State& state) {
    verify(state, "Ed");
}

} // namespace

BENCHMARK(BM_VerifyPrehashed64MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyLegacy64MiB)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
