/*
 * Runs the context builder on its own pthread with a chosen stack size and blocks until it ends. A
 * Job carries the builder in and the context or failure text out. The join orders those plain
 * writes before the caller reads them, so no lock is needed. A failure to set up the thread
 * returns ThreadNotCreated with the system's message, and any exception from the builder becomes
 * Panicked.
 */
#include "desktop/context_thread.hpp"

#include <cstring>
#include <exception>
#include <optional>
#include <pthread.h>

namespace orvane::desktop {
namespace {

struct Job {
    std::function<framework::AppContext()> build;
    std::optional<framework::AppContext> context;
    std::string failure;
};

void* run_job(void* raw) {
    auto& job = *static_cast<Job*>(raw);
    // Everything is caught, because an exception escaping the thread function would end the
    // process.
    try {
        job.context = job.build();
    } catch (const std::exception& error) {
        job.failure = error.what();
    } catch (...) {
        job.failure = "unknown failure";
    }
    return nullptr;
}

} // namespace

std::expected<framework::AppContext, ContextError>
assemble_context_on_thread(std::function<framework::AppContext()> build) {
    Job job{std::move(build), std::nullopt, {}};
    // std::thread cannot choose its stack size; the context's nested builders want more than the default.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int code = pthread_attr_setstacksize(&attributes, context_stack_bytes);
    pthread_t thread{};
    if (code == 0) {
        code = pthread_create(&thread, &attributes, run_job, &job);
    }
    // The attributes are released whether or not creation succeeded; a running thread keeps its
    // stack size.
    pthread_attr_destroy(&attributes);
    if (code != 0) {
        return std::unexpected(ContextError{ContextFailure::ThreadNotCreated, std::strerror(code)});
    }
    // "app-context" fits the 15-character name limit. The result is ignored because the name only
    // aids diagnostics.
    pthread_setname_np(thread, "app-context");
    pthread_join(thread, nullptr);
    // An empty context means the builder threw, and failure holds what it said.
    if (!job.context) {
        return std::unexpected(ContextError{ContextFailure::Panicked, job.failure});
    }
    return std::move(*job.context);
}

} // namespace orvane::desktop
