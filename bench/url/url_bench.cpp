// URLs parsed and serialized per second on a generated corpus, for this parser, libcurl's URL API and, in GUI
// builds, Qt's QUrl; the others are printed as ratios to ours.

#include "corpus.hpp"
#include "runners.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <utility>

namespace {

using Runner = std::function<std::size_t(const std::vector<std::string>&)>;

struct Figure {
    const char* name;
    double urls_per_second;
    std::size_t accepted;
};

// Best of several rounds, each long enough to dwarf the clock's resolution.
Figure measure(const char* name, const Runner& run, const std::vector<std::string>& corpus) {
    using clock = std::chrono::steady_clock;
    std::size_t accepted = run(corpus);
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        std::size_t urls = 0;
        const auto start = clock::now();
        std::chrono::duration<double> elapsed{};
        do {
            accepted = run(corpus);
            urls += corpus.size();
            elapsed = clock::now() - start;
        } while (elapsed.count() < 0.3);
        best = std::max(best, static_cast<double>(urls) / elapsed.count());
    }
    return {name, best, accepted};
}

} // namespace

int main() {
    auto categories = orvane::url::bench::make_corpus();
    orvane::url::bench::Category all{"all", {}};
    for (const auto& category : categories) {
        all.urls.insert(all.urls.end(), category.urls.begin(), category.urls.end());
    }
    categories.insert(categories.begin(), std::move(all));
    for (const auto& category : categories) {
        std::vector<Figure> figures;
        figures.push_back(measure("orvane::url (parse + href)", orvane::url::bench::run_orvane, category.urls));
        figures.push_back(measure("libcurl curl_url (set + get)", orvane::url::bench::run_curl, category.urls));
#ifdef ORVANE_BENCH_QURL
        figures.push_back(measure("Qt QUrl (construct + toEncoded)", orvane::url::bench::run_qurl, category.urls));
#endif
        std::printf("\n%s: %zu URLs\n", category.name, category.urls.size());
        std::printf("%-34s %14s %10s %16s\n", "parser", "URLs/s", "accepted", "ratio to ours");
        for (const auto& f : figures) {
            std::printf("%-34s %14.0f %10zu %15.2fx\n", f.name, f.urls_per_second, f.accepted,
                        f.urls_per_second / figures.front().urls_per_second);
        }
    }
    return 0;
}
