// Peak memory while reading one poll reply, per shape of reply. Each shape runs in a child process of its own, so
// that memory one shape leaves with the allocator does not count against the next.
// Run: bench/bridge/bridge_poll_reply_bench [MiB]   (default 60; the reader's goal: peak <= 2 x reply + small constant)
#include "bridge/protocol_records.hpp"
#include "process_memory.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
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

struct Shape {
    const char* name;
    std::function<std::string(std::size_t)> make;
};

void measure(const Shape& shape, std::size_t bytes) {
    const long before_kib = status_kib("VmRSS");
    const std::string text = shape.make(bytes);
    reset_peak_rss();
    const auto begin = std::chrono::steady_clock::now();
    const auto read = read_poll_response(text);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    const long peak_kib = status_kib("VmHWM");
    const double reply_mib = static_cast<double>(text.size()) / (1 << 20);
    const double peak_mib = static_cast<double>(peak_kib - before_kib) / 1024;
    std::printf("%-40s reply %6.1f MiB  peak %7.1f MiB (%.2f x reply)  %7.0f ms  %s\n", shape.name, reply_mib, peak_mib,
                peak_mib / reply_mib, ms,
                !read       ? "unreadable"
                : read->job ? "job"
                            : "no job");
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 60;
    const std::size_t bytes = mib << 20;
    const std::string job_head = R"({"job":{"id":"j","target":"http://127.0.0.1:3000","body":)";
    const auto zero = [](std::size_t) { return std::string("0"); };
    const std::vector<Shape> shapes{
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
    std::printf("peak resident memory above the process's start while one reply is built and read:\n");
    for (const auto& shape : shapes) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            measure(shape, bytes);
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
    }
    return 0;
}
