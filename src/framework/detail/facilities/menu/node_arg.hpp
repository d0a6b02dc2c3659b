/*
 * Helpers that turn a page call's arguments into a menu node and back. node_of reads "rid" and an
 * optional "kind", resolves the resource for the calling page, and casts it to the type the
 * command needs. Every failure is reported through the call before null is returned, so callers
 * only check for null and return.
 */
#pragma once

#include "framework/detail/core/argument_readers.hpp"
#include "framework/detail/core/page_call.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/facilities/menu/menu_model.hpp"

#include <memory>
#include <optional>
#include <string>

namespace orvane::framework::detail::menu {

// What the page knows a node by: [rid, item id, kind].
Json node_ref(const PageCall& call, const std::shared_ptr<MenuNode>& node);

// The resource named by "rid", checked against "kind" when the page gives one.
template <typename T = MenuNode> std::shared_ptr<T> node_of(const PageCall& call) {
    const auto rid = id_arg(call.args, "rid");
    if (!rid) {
        call.fail(rid.error());
        return nullptr;
    }
    const auto kind_text = optional_string_arg(call.args, "kind");
    if (!kind_text) {
        call.fail(kind_text.error());
        return nullptr;
    }
    std::optional<MenuKind> kind;
    if (*kind_text) {
        kind = parse_menu_kind(**kind_text);
        if (!kind) {
            call.fail("invalid type for key kind: expected one of Menu, MenuItem, Predefined, Submenu, Check, Icon");
            return nullptr;
        }
    }
    auto node = call.runtime.resources().get<MenuNode>(call.owner(), *rid);
    // A kind given by the page must match exactly. For example, kind Check on an Icon item fails
    // as "not open as a Check".
    if (!node || (kind && node->kind != *kind)) {
        call.fail("menu resource " + std::to_string(*rid) + " is not open" +
                  (kind ? std::string(" as a ") + menu_kind_name(*kind) : std::string()));
        return nullptr;
    }
    // The cast can still fail when no kind was given. An item passed to a container-only command
    // then reports its own kind here.
    auto typed = std::dynamic_pointer_cast<T>(node);
    if (!typed) {
        call.fail(std::string("this command does not apply to a ") + menu_kind_name(node->kind));
    }
    return typed;
}

} // namespace orvane::framework::detail::menu
