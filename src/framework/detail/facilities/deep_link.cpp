#include "framework/deep_link.hpp"

#include "framework/detail/core/runtime.hpp"
#include "framework/detail/facilities/facilities.hpp"

namespace orvane::framework::detail {

CommandTable deep_link_commands() {
    return {{"plugin:deep-link|get_current", kCallerOnly, [](const PageCall& c) {
                 const auto links = c.runtime.deep_link().get_current();
                 c.ok(links ? Json(*links) : Json());
             }}};
}

} // namespace orvane::framework::detail
