#pragma once

#include "framework/detail/core/page_call.hpp"

#include <cstddef>
#include <optional>

namespace orvane::framework::detail::menu {

// Adds the page's "items" to a menu at `position` (the end when none or past it).
void insert_items(const PageCall& call, std::optional<std::size_t> position);
void remove_item(const PageCall& call);
void remove_at(const PageCall& call);
void text_of(const PageCall& call);
void set_text(const PageCall& call);
void set_enabled(const PageCall& call);
void set_accelerator(const PageCall& call);
void set_checked(const PageCall& call);
void set_icon(const PageCall& call);

} // namespace orvane::framework::detail::menu
