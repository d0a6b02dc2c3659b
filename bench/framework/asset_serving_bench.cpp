// Cost of serving the embedded front end: each request decompresses its file; HTML also gets the policy.
#include "framework/brotli_stream.hpp"
#include "framework/content_policy.hpp"
#include "framework/runtime_message.hpp"
#include "orvane_assets.hpp"

#include <benchmark/benchmark.h>
#include <string>

namespace fw = orvane::framework;

namespace {

// Picks the embedded file with the given suffix whose compressed size is largest. It returns null
// when no path ends with the suffix.
const fw::Asset* largest(std::string_view suffix) {
    const fw::Asset* best = nullptr;
    for (const auto& asset : orvane::assets::embedded().files) {
        if (asset.path.ends_with(suffix) && (best == nullptr || asset.brotli.size() > best->brotli.size())) {
            best = &asset;
        }
    }
    return best;
}

// Decompresses the whole file on every iteration, as a request does. bytes keeps the size from the
// last round, and multiplied by the iteration count it gives throughput in decompressed bytes.
void serve(benchmark::State& state, std::string_view suffix) {
    const fw::Asset* asset = largest(suffix);
    if (asset == nullptr) {
        // It has to return before the timing loop, since the loop needs a valid asset.
        state.SkipWithError("no such asset");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto body = fw::brotli_decompress(asset->brotli);
        bytes = body->size();
        benchmark::DoNotOptimize(body);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
    state.SetLabel(std::string(asset->path));
}

void BM_ServeScriptBundle(benchmark::State& state) {
    serve(state, ".js");
}
void BM_ServeStylesheet(benchmark::State& state) {
    serve(state, ".css");
}
void BM_ServeFont(benchmark::State& state) {
    serve(state, ".woff2");
}

// Times the full shell request: decompress the HTML, build the policy from the fixed directives
// and the bundle's global script hashes, then insert it into the page.
void BM_ServeShellWithPolicy(benchmark::State& state) {
    const auto& assets = orvane::assets::embedded();
    const auto* shell = assets.find("/index.html");
    const std::string policy =
        "default-src 'self'; connect-src 'self' https://api.orvane.app https://console.orvane.app; "
        "style-src 'self' 'unsafe-inline'; img-src 'self' data: https:; font-src 'self' data:; "
        "object-src 'none'";
    for (auto _ : state) {
        auto body = fw::brotli_decompress(shell->brotli);
        auto html = fw::inject_content_policy(*body, fw::compose_content_policy(policy, assets.global_script_hashes));
        benchmark::DoNotOptimize(html);
    }
}

// Times decoding one typical invoke message with a nested payload object and an array.
void BM_DecodeInvokeMessage(benchmark::State& state) {
    const std::string message =
        R"({"cmd":"bridge_start","callback":42,"payload":{"baseUrl":"https://api.orvane.app",)"
        R"("tunnelId":"t-1","connectorToken":"secret","allowedTargets":["http://localhost:8080"]}})";
    for (auto _ : state) {
        auto decoded = fw::decode_runtime_message(message);
        benchmark::DoNotOptimize(decoded);
    }
}

BENCHMARK(BM_ServeScriptBundle);
BENCHMARK(BM_ServeStylesheet);
BENCHMARK(BM_ServeFont);
BENCHMARK(BM_ServeShellWithPolicy);
BENCHMARK(BM_DecodeInvokeMessage);

} // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
