#pragma once

#include "framework/app_context.hpp"

#include <expected>
#include <functional>
#include <string>

namespace orvane::desktop {

inline constexpr std::size_t context_stack_bytes = 8u * 1024u * 1024u;

enum class ContextFailure { ThreadNotCreated, Panicked };

struct ContextError {
    ContextFailure kind;
    std::string detail; // the system's description, or what the failure said
};

// Runs `build` on a new thread with an 8 MiB stack and waits for it.
std::expected<framework::AppContext, ContextError>
assemble_context_on_thread(std::function<framework::AppContext()> build);

} // namespace orvane::desktop
