#include "bridge/compact_json_writer.hpp"
#include "bridge/json_tokenizer.hpp"
#include "support/events_to_writer.hpp"
#include "support/job_body_writer.hpp"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace orvane::bridge {
namespace {

using testing::EventsToWriter;
using testing::write_job_body;

std::string written(const std::string& json, std::size_t scratch_bytes) {
    CompactJsonWriter out(scratch_bytes);
    EventsToWriter events(out);
    EXPECT_TRUE(walk_json(json, events)) << json;
    return out.take();
}

// Keys from a small set, so that names repeat; now and then one member far larger than the others.
std::string random_object(std::mt19937& random, int depth);

std::string random_value(std::mt19937& random, int depth) {
    switch (depth > 0 ? random() % 6 : random() % 3) {
    case 0:
        return std::to_string(random() % 100);
    case 1:
        return "\"" + std::string(random() % 4 == 0 ? 20 + random() % 300 : random() % 3, 'v') + "\\n\"";
    case 2:
        return "1.5e" + std::to_string(random() % 30);
    case 3:
        return "[" + random_value(random, depth - 1) + "," + random_value(random, depth - 1) + "]";
    default:
        return random_object(random, depth - 1);
    }
}

std::string random_object(std::mt19937& random, int depth) {
    static const char* names[] = {"a", "b", "c", "d", "e", "\\u00e9", "a\\n", "", "ab", "z"};
    std::string text = "{";
    const int members = static_cast<int>(random() % 9);
    for (int i = 0; i < members; ++i) {
        text += (i ? ",\"" : "\"") + std::string(names[random() % 10]) + "\":" + random_value(random, depth);
    }
    return text + "}";
}

// Against nlohmann::json's own reading and writing, with sorting room from a few bytes (so that large members, a
// quarter of it, are everywhere) to more than the whole text.
TEST(CompactJsonWriter, SortsAndKeepsTheLastOfEachKeyWhateverTheRoom) {
    std::mt19937 random(3);
    for (int i = 0; i < 3000; ++i) {
        const std::string json = random_object(random, 1 + i % 6);
        const std::string expected = write_job_body(nlohmann::json::parse(json));
        for (const std::size_t scratch : {8u, 40u, 200u, 1u << 20}) {
            ASSERT_EQ(written(json, scratch), expected) << json << " with room " << scratch;
        }
    }
}

// Objects nested deep, each level's members out of order around the one that holds the next level, with that
// member's name also given before it (which it replaces) or after it (which replaces it), and more members on either
// side than the sorting room holds.
TEST(CompactJsonWriter, NestedObjectsOutOfOrder) {
    for (const std::size_t members : {0u, 3u, 40u}) {
        for (const char* repeat : {"", "before", "after"}) {
            std::string open;
            std::string close;
            for (std::size_t i = 0; i < members; ++i) {
                (i % 2 ? open : close) += "\"k" + std::to_string(members - i) + "\":" + std::to_string(i) + ",";
            }
            if (std::string(repeat) == "before") {
                open += "\"k5\":\"dropped\",";
            }
            const std::string after = std::string(repeat) == "after" ? ",\"k5\":\"kept\"" : "";
            std::string json;
            for (int level = 0; level < 60; ++level) {
                json += "{" + open + "\"k5\":";
            }
            json += "\"" + std::string(300, 'x') + "\"";
            for (int level = 0; level < 60; ++level) {
                json += (close.empty() ? "" : "," + close.substr(0, close.size() - 1)) + after + "}";
            }
            const std::string expected = write_job_body(nlohmann::json::parse(json));
            for (const std::size_t scratch : {16u, 64u, 1024u, 1u << 20}) {
                EXPECT_EQ(written(json, scratch), expected)
                    << members << " members, " << repeat << ", room " << scratch;
            }
        }
    }
}

} // namespace
} // namespace orvane::bridge
