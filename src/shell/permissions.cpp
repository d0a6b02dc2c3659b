/*
 * Builds a permission table once and answers three questions from it: may a page use a command
 * key, which window group a label is in, and may the link opener open a URL. build_table turns
 * each entry of permission_keys() into an ordered list of grants. Each grant pairs window-label
 * globs with either local pages or one remote URL pattern. build_table also fills the opener's
 * scope. permission_allows and opener_allows read the table through permission_table(), trying
 * entries in order and stopping at the first match.
 */
#include "shell/permissions.hpp"

#include "shell/glob.hpp"
#include "shell/hosts.hpp"
#include "shell/permission_keys.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace orvane::shell {
namespace {

// Window-label globs: "detached-*" covers every label that starts with "detached-", and
// window_group tests the local list before the console one.
const std::vector<std::string> local_tools_windows = {"bridge", "splash", "spotlight"};
const std::vector<std::string> console_windows = {"detached-*", "main", "moxen-floating"};

constexpr std::array<std::string_view, 4> opener_patterns = {"mailto:*", "tel:*", "http://*", "https://*"};

UrlPattern compile_or_throw(std::string_view text) {
    auto pattern = UrlPattern::compile(text);
    if (!pattern) {
        // Only compiled-in patterns come here: a failure is a build mistake, caught at start-up.
        throw std::logic_error(pattern.error());
    }
    return *std::move(pattern);
}

// Each console grant comes as two: one for the local pages of those windows and one for their
// remote pages under the console origin.
void add_console_pair(std::vector<Grant>& grants, const std::string& remote_pattern) {
    grants.push_back(Grant{console_windows, {}, std::nullopt});
    grants.push_back(Grant{console_windows, {}, compile_or_throw(remote_pattern)});
}

PermissionTable build_table() {
    PermissionTable table;
    const auto remote_pattern = console_origin() + "/*";
    for (const auto& entry : permission_keys()) {
        std::vector<Grant> grants;
        // Example: a LocalToolsAndConsole key with Repeated::InLocalAndConsoleGrants gets 2
        // local-tools grants plus 2 console pairs, 6 grants in all; a LocalTools key with
        // Repeated::Never gets 1.
        const int local_count = entry.repeated != Repeated::Never ? 2 : 1;
        for (int i = 0; i < local_count; ++i) {
            grants.push_back(Grant{local_tools_windows, {}, std::nullopt});
        }
        if (entry.granted_to == GrantedTo::LocalToolsAndConsole) {
            const int console_count = entry.repeated == Repeated::InLocalAndConsoleGrants ? 2 : 1;
            for (int i = 0; i < console_count; ++i) {
                add_console_pair(grants, remote_pattern);
            }
        }
        // If permission_keys() held a key twice, emplace would keep the first list and drop the
        // second.
        table.grants.emplace(std::string(entry.key), std::move(grants));
    }
    // The opener's default URL scope is listed twice by the framework's sets; kept as resolved.
    auto& scope = table.service_scopes["opener"];
    // Two rounds give eight patterns; the repeats change no result, since opener_allows returns on
    // the first match.
    for (int round = 0; round < 2; ++round) {
        for (const auto pattern : opener_patterns) {
            scope.push_back(compile_or_throw(pattern));
        }
    }
    return table;
}

bool grant_matches(const Grant& grant, std::string_view window_label, const PageOrigin& origin) {
    bool window_ok = false;
    for (const auto& pattern : grant.windows) {
        if (glob_match(pattern, window_label)) {
            window_ok = true;
            break;
        }
    }
    if (!window_ok) {
        return false;
    }
    // A grant without a pattern admits only local pages; one with a pattern admits only the remote
    // pages it matches.
    if (!grant.remote) {
        return origin.kind == PageOrigin::Kind::Local;
    }
    return origin.kind == PageOrigin::Kind::Remote &&
           grant.remote->matches(origin.scheme, origin.host, origin.path, origin.port);
}

} // namespace

const PermissionTable& permission_table() {
    // Function-local static: built on the first call under the language's thread-safe
    // initialization, and a throw from compile_or_throw reaches that caller.
    static const PermissionTable table = build_table();
    return table;
}

bool permission_allows(std::string_view key, std::string_view window_label, const PageOrigin& origin) {
    const auto& grants = permission_table().grants;
    const auto found = grants.find(key);
    if (found == grants.end()) {
        return false;
    }
    for (const auto& grant : found->second) {
        if (grant_matches(grant, window_label, origin)) {
            return true;
        }
    }
    return false;
}

std::string_view window_group(std::string_view window_label) {
    const auto in = [&](const std::vector<std::string>& patterns) {
        return std::ranges::any_of(patterns, [&](const std::string& p) { return glob_match(p, window_label); });
    };
    if (in(local_tools_windows)) {
        return "local-tools";
    }
    if (in(console_windows)) {
        return "console-windows";
    }
    return {};
}

bool opener_allows(std::string_view scheme, std::string_view host, std::string_view path, std::string_view port) {
    const auto& scopes = permission_table().service_scopes;
    const auto found = scopes.find("opener");
    if (found == scopes.end()) {
        return false;
    }
    for (const auto& pattern : found->second) {
        if (pattern.matches(scheme, host, path, port)) {
            return true;
        }
    }
    return false;
}

} // namespace orvane::shell
