/*
 * Checks sort_keeping_last, which sorts the variable-size records packed in one string according
 * to a RecordLayout. For each key, only the last record is kept, and the function returns the
 * length of the kept prefix. TextRecords is a layout whose records are "key=payload;" and compare
 * by key text. The expected result comes from a stable sort of the same records, keeping the last
 * record of each run of equal keys. Inputs of many shapes and sizes are tried with every scratch
 * size.
 */
#include "bridge/record_sort.hpp"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace orvane::bridge {
namespace {

// Records "key=payload;", ordered by key.
class TextRecords : public RecordLayout {
public:
    // A record runs up to and including its ';', so every record must end with one.
    std::size_t size(const char* record) const override {
        return static_cast<std::size_t>(std::strchr(record, ';') - record) + 1;
    }
    int compare(const char* a, const char* b) const override { return key(a).compare(key(b)); }
    // The key is the text before '=', so a key contains no '=' and a record needs one.
    static std::string_view key(const char* record) { return {record, std::strchr(record, '=')}; }
};

// A stable sort keeps the input order among equal keys, so the last record of each run is the last
// one in the input.
std::string expected_order(std::vector<std::string> records) {
    std::ranges::stable_sort(records, [](const std::string& a, const std::string& b) {
        return TextRecords::key(a.c_str()) < TextRecords::key(b.c_str());
    });
    std::string text;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i + 1 == records.size() ||
            TextRecords::key(records[i].c_str()) != TextRecords::key(records[i + 1].c_str())) {
            text += records[i];
        }
    }
    return text;
}

struct Order {
    const char* name;
    std::size_t (*key)(std::size_t i, std::size_t n, std::mt19937& random);
};

// Every shape of input against a plain stable sort, with scratch room from less than one record to more than all.
TEST(RecordSort, MatchesAStableSortKeepingTheLastOfEachKey) {
    const std::vector<Order> orders{
        {"random", [](std::size_t, std::size_t n, std::mt19937& r) { return std::size_t{r() % n}; }},
        {"few keys", [](std::size_t, std::size_t, std::mt19937& r) { return std::size_t{r() % 3}; }},
        {"rising", [](std::size_t i, std::size_t, std::mt19937&) { return i; }},
        {"falling", [](std::size_t i, std::size_t n, std::mt19937&) { return n - i; }},
        {"falling in pairs", [](std::size_t i, std::size_t n, std::mt19937&) { return (n - i) / 2; }},
        {"saw", [](std::size_t i, std::size_t, std::mt19937&) { return i % 17; }},
        {"one key", [](std::size_t, std::size_t, std::mt19937&) { return std::size_t{0}; }},
    };
    std::mt19937 random(11);
    for (const auto& order : orders) {
        // Scratch sizes go from 1 byte, smaller than any record, up to 1 MiB, more than 3000
        // records need.
        for (const std::size_t n : {0u, 1u, 2u, 5u, 300u, 3000u}) {
            for (const std::size_t scratch : {1u, 40u, 1000u, 1u << 20}) {
                std::vector<std::string> records;
                std::string text;
                for (std::size_t i = 0; i < n; ++i) {
                    // Payloads from none to long, so that records differ widely in size.
                    const std::string key = std::to_string(1000000 + order.key(i, n, random));
                    // One record in three gets up to 199 'p's. The index i makes each record
                    // unique, so the check can tell which record of a key was kept.
                    records.push_back(key + "=" + std::string(random() % 3 == 0 ? random() % 200 : 0, 'p') +
                                      std::to_string(i) + ";");
                    text += records.back();
                }
                const std::size_t kept = sort_keeping_last(text, TextRecords{}, scratch);
                // Only the returned prefix counts; whatever lies beyond kept is ignored.
                EXPECT_EQ(text.substr(0, kept), expected_order(records))
                    << order.name << ", " << n << " records, scratch " << scratch;
            }
        }
    }
}

} // namespace
} // namespace orvane::bridge
