// Time (best of three) and peak memory while reading one poll reply, per shape of reply. Each shape runs in a child
// process of its own, so that memory one shape leaves with the allocator does not count against the next. Run:
// bench/bridge/bridge_poll_reply_bench [MiB]   (default 60) The run fails (exit 1) when a shape's peak passes 2 x the
// reply + 1 MiB, or when objects nested 125 deep with their keys out of order take more than 3 x the time of the same
// members in order.
#include "bridge/poll_reader.hpp"
#include "process_memory.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace orvane::bridge;

namespace {

using orvane::bench::reset_peak_rss;
using orvane::bench::status_kib;

// Appends `item` separated by commas until the reply would pass `bytes` once `tail` is added.
std::string reply(std::size_t bytes, const std::string& head, const std::function<std::string(std::size_t)>& item,
                  const std::string& tail) {
    std::string text;
    text.reserve(bytes + 64);
    text += head;
    for (std::size_t i = 0;; ++i) {
        const std::string next = (i == 0 ? "" : ",") + item(i);
        if (text.size() + next.size() + tail.size() > bytes) {
            break;
        }
        text += next;
    }
    text += tail;
    return text;
}

std::string key(std::size_t i) {
    char name[16];
    std::snprintf(name, sizeof name, "\"k%09zu\"", i);
    return name;
}

// Distinct for every i below 10^9, in no order (multiplying by a number prime to 10^9 permutes the residues).
std::size_t scattered(std::size_t i) {
    return i * 2654435761u % 1000000000u;
}

// Objects nested `depth` deep, each with its share of short members besides the one that holds the next level. In
// order, every member stands at its place; out of order, the nested one comes first and the others in no order, so
// that sorting moves every level's nested text.
std::string nested(std::size_t bytes, const std::string& head, bool in_order) {
    constexpr std::size_t depth = 125;
    const std::size_t members = std::max<std::size_t>(1, bytes / depth / 15);
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < members; ++i) {
        keys.push_back(key(scattered(i)));
    }
    const std::string inner = key(500000000);
    if (in_order) {
        std::ranges::sort(keys);
    }
    std::string before;
    std::string after;
    for (const auto& name : keys) {
        std::string& part = in_order && name < inner ? before : after;
        part += name + ":0,";
    }
    const std::string open = "{" + before + inner + ":";
    const std::string close = (after.empty() ? "" : "," + after.substr(0, after.size() - 1)) + "}";
    std::string text;
    text.reserve(head.size() + depth * (open.size() + close.size()) + 8);
    text += head;
    for (std::size_t i = 0; i < depth; ++i) {
        text += open;
    }
    text += "0";
    for (std::size_t i = 0; i < depth; ++i) {
        text += close;
    }
    return text + "}}";
}

struct Shape {
    const char* name;
    std::function<std::string(std::size_t)> make;
};

struct Figures {
    double ms = 0;
    double reply_mib = 0;
    double peak_mib = 0;
};

Figures measure(const Shape& shape, std::size_t bytes) {
    // Every read gets its large buffers fresh from the system, as the daemon's reads of one reply after another do,
    // rather than from memory an earlier run left with the allocator.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    const long before_kib = status_kib("VmRSS");
    const std::string text = shape.make(bytes);
    reset_peak_rss();
    // The time is the best of three reads, the memory that of the first.
    Figures figures;
    long peak_kib = 0;
    std::expected<PollResponse, std::string> read;
    for (int run = 0; run < 3; ++run) {
        read = std::unexpected(std::string());
        const auto begin = std::chrono::steady_clock::now();
        read = read_poll_response(text);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        figures.ms = run == 0 ? ms : std::min(figures.ms, ms);
        if (run == 0) {
            peak_kib = status_kib("VmHWM");
        }
    }
    figures.reply_mib = static_cast<double>(text.size()) / (1 << 20);
    figures.peak_mib = static_cast<double>(peak_kib - before_kib) / 1024;
    std::printf("%-48s reply %6.2f MiB  peak %7.2f MiB (%.3f x reply)  %8.0f ms  %s\n", shape.name, figures.reply_mib,
                figures.peak_mib, figures.peak_mib / figures.reply_mib, figures.ms,
                !read       ? "unreadable"
                : read->job ? "job"
                            : "no job");
    return figures;
}

// Runs one shape in a child process and gives back its figures.
Figures measure_apart(const Shape& shape, std::size_t bytes) {
    std::fflush(stdout);
    int channel[2];
    if (pipe(channel) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const Figures figures = measure(shape, bytes);
        std::fflush(stdout);
        const bool sent = write(channel[1], &figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    Figures figures;
    const bool received = read(channel[0], &figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("%s: the measuring process failed\n", shape.name);
        std::exit(2);
    }
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 60;
    const std::size_t bytes = mib << 20;
    const std::string job_head = R"({"job":{"id":"j","target":"http://127.0.0.1:3000","body":)";
    const auto zero = [](std::size_t) { return std::string("0"); };
    std::vector<Shape> shapes{
        {"unknown key: array of zeros", [&](std::size_t n) { return reply(n, R"({"job":null,"x":[)", zero, "]}"); }},
        {"job body: array of zeros", [&](std::size_t n) { return reply(n, job_head + "[", zero, "]}}"); }},
        {"unknown key: array of empty objects",
         [&](std::size_t n) {
             return reply(
                 n, R"({"job":null,"x":[)", [](std::size_t) { return "{}"; }, "]}");
         }},
        {"unknown key: one long string",
         [&](std::size_t n) { return R"({"job":null,"x":")" + std::string(n - 22, 'a') + "\"}"; }},
        {"job body: one long string",
         [&](std::size_t n) { return job_head + "\"" + std::string(n - job_head.size() - 4, 'a') + "\"}}"; }},
        {"job body: object, keys in order",
         [&](std::size_t n) {
             return reply(
                 n, job_head + "{", [](std::size_t i) { return key(i) + ":0"; }, "}}}");
         }},
        {"job body: object, keys in reverse order",
         [&](std::size_t n) {
             return reply(
                 n, job_head + "{", [](std::size_t i) { return key(999999999 - i) + ":0"; }, "}}}");
         }},
        {"job body: object, keys in no order",
         [&](std::size_t n) {
             return reply(
                 n, job_head + "{", [](std::size_t i) { return key(scattered(i)) + ":0"; }, "}}}");
         }},
        {"job headers: many short ones",
         [&](std::size_t n) {
             return reply(
                 n, R"({"job":{"id":"j","target":"http://127.0.0.1:3000","headers":{)",
                 [](std::size_t i) { return key(i) + ":\"\""; }, "}}}");
         }},
        {"job headers: short ones, in no order",
         [&](std::size_t n) {
             return reply(
                 n, R"({"job":{"id":"j","target":"http://127.0.0.1:3000","headers":{)",
                 [](std::size_t i) { return key(scattered(i)) + ":\"\""; }, "}}}");
         }},
    };
    const std::size_t nested_in_order = shapes.size();
    shapes.push_back(
        {"job body: objects 125 deep, keys in order", [&](std::size_t n) { return nested(n, job_head, true); }});
    shapes.push_back(
        {"job body: objects 125 deep, keys out of order", [&](std::size_t n) { return nested(n, job_head, false); }});
    std::printf("time to read one reply, and peak resident memory above the process's start while it is built and "
                "read:\n");
    bool failed = false;
    std::vector<Figures> all;
    for (const auto& shape : shapes) {
        all.push_back(measure_apart(shape, bytes));
        if (all.back().peak_mib > 2 * all.back().reply_mib + 1) {
            std::printf("  FAIL: peak above 2 x the reply + 1 MiB\n");
            failed = true;
        }
    }
    const double ratio = all[nested_in_order + 1].ms / all[nested_in_order].ms;
    std::printf("nested out of order / in order: %.2f x the time\n", ratio);
    if (ratio > 3) {
        std::printf("  FAIL: nested keys out of order take more than 3 x the time of the same members in order\n");
        failed = true;
    }
    return failed ? 1 : 0;
}
