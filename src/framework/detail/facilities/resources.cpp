#include "framework/detail/core/argument_readers.hpp"
#include "framework/detail/core/resource_table.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/facilities/facilities.hpp"

namespace orvane::framework::detail {

namespace {

using Call = PageCall;

// Every kind of resource closes the same way: the page lets go of an id it holds.
void resources_close(const Call& call) {
    const auto rid = id_arg(call.args, "rid");
    if (!rid) {
        return call.fail(rid.error());
    }
    if (!call.runtime.resources().close(call.owner(), *rid)) {
        return call.fail("resource id " + std::to_string(*rid) + " is not open");
    }
    call.ok();
}
} // namespace

CommandTable resources_commands() {
    return {{"plugin:resources|close", kCallerOnly, resources_close}};
}

} // namespace orvane::framework::detail
