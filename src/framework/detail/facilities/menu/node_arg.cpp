/*
 * Answers a node as [rid, item id, kind name], which pages use to name it again.
 */
#include "framework/detail/facilities/menu/node_arg.hpp"

namespace orvane::framework::detail::menu {

Json node_ref(const PageCall& call, const std::shared_ptr<MenuNode>& node) {
    return Json::array({call.runtime.resources().id_for(call.owner(), node), node->id, menu_kind_name(node->kind)});
}

} // namespace orvane::framework::detail::menu
