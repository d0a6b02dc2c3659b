#pragma once

#include "framework/detail/core/runtime.hpp"

#include <functional>
#include <map>
#include <string>

namespace orvane::framework::detail::menu {

// Every predefined item a page may ask for, with the text it shows unless the page gives one ("" for the separator).
const std::map<std::string, std::string, std::less<>>& predefined_item_texts();

// What a predefined item does, on the window of the page that made it.
void run_predefined(Runtime& runtime, const std::string& owner, const std::string& item);

} // namespace orvane::framework::detail::menu
