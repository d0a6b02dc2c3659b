/*
 * Google Benchmark timings for the shell's console-route resolution, deep-link routing and
 * permission checks. Each function is registered with BENCHMARK, and each result goes through
 * DoNotOptimize so the call under test is not dropped.
 */
#include "shell/console_url.hpp"
#include "shell/deep_links.hpp"
#include "shell/permissions.hpp"

#include <benchmark/benchmark.h>

namespace orvane::shell {
namespace {

void BM_ResolveRoute(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(resolve_console_url("/orvane/workspace?x=1"));
    }
}
BENCHMARK(BM_ResolveRoute);

void BM_ResolveHugeRoute(benchmark::State& state) {
    // One slash plus 100 KiB of 'a' (102,401 bytes), so SetBytesProcessed reports throughput per
    // byte of route.
    const std::string route = "/" + std::string(100 * 1024, 'a');
    for (auto _ : state) {
        benchmark::DoNotOptimize(resolve_console_url(route));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * route.size()));
}
BENCHMARK(BM_ResolveHugeRoute);

void BM_RouteDeepLinks(benchmark::State& state) {
    const std::vector<std::string> links = {"orvane://a?voice=1", "orvane://b?thread=%20t_1-x%20",
                                            "orvane://c?tab=mail"};
    for (auto _ : state) {
        benchmark::DoNotOptimize(route_deep_links(links));
    }
}
BENCHMARK(BM_RouteDeepLinks);

void BM_PermissionAllows(benchmark::State& state) {
    (void)permission_table();
    const auto console = PageOrigin::remote("https", "console.orvane.test", "/orvane/workspace");
    for (auto _ : state) {
        benchmark::DoNotOptimize(permission_allows("plugin:event|listen", "moxen-floating", console));
    }
}
BENCHMARK(BM_PermissionAllows);

} // namespace
} // namespace orvane::shell
