#include "framework/plugins.hpp"

#include <utility>

namespace orvane::framework::plugins {

Plugin single_instance(SecondInstanceHandler handler) {
    return Plugin{.name = "single-instance", .on_second_instance = std::move(handler), .on_shortcut = {}};
}
Plugin opener() {
    return Plugin{.name = "opener", .on_second_instance = {}, .on_shortcut = {}};
}
Plugin notification() {
    return Plugin{.name = "notification", .on_second_instance = {}, .on_shortcut = {}};
}
Plugin dialog() {
    return Plugin{.name = "dialog", .on_second_instance = {}, .on_shortcut = {}};
}
Plugin deep_link() {
    return Plugin{.name = "deep-link", .on_second_instance = {}, .on_shortcut = {}};
}
Plugin updater() {
    return Plugin{.name = "updater", .on_second_instance = {}, .on_shortcut = {}};
}
Plugin global_shortcut(ShortcutHandler handler) {
    return Plugin{.name = "global-shortcut", .on_second_instance = {}, .on_shortcut = std::move(handler)};
}

} // namespace orvane::framework::plugins
