/*
 * Implements the start, stop and status commands of the local bridge. bridge_start runs
 * validate_bridge_start first, which checks tunnel and token, pins the base URL to one of the two
 * configured https origins and checks each allowed target. Then, under the lock, it aborts any
 * running daemon and publishes the new status. It releases the lock to spawn the daemon and takes
 * it again to store the task. bridge_stop aborts and clears the task and marks the status stopped;
 * bridge_status only copies.
 */
#include "bridge/commands.hpp"

#include "bridge/daemon.hpp"
#include "bridge/target_policy.hpp"
#include "bridge/unicode_text.hpp"
#include "url/url.hpp"

namespace orvane::bridge {
namespace {

using Error = std::unexpected<std::string>;

std::expected<std::string, std::string> pinned_base(const BridgeHosts& hosts, std::string_view base_url) {
    // Surrounding white space is trimmed before parsing; the result is rebuilt from the configured
    // host, so any path, query or fragment in the input is dropped.
    const auto parsed = url::parse(trim_white_space(base_url));
    if (!parsed) {
        return Error("Invalid bridge baseUrl");
    }
    const std::string both = hosts.service_origin() + " or " + hosts.console_origin();
    if (parsed->scheme() != "https" || parsed->port() || !parsed->username().empty() || !parsed->password().empty()) {
        return Error("Bridge baseUrl must be " + both);
    }
    // The host is compared in the form the parser serializes it; a URL without a host falls
    // through to the last error.
    const std::string host = parsed->host() ? parsed->host()->serialize() : std::string();
    if (parsed->host() && host == hosts.service_host) {
        return hosts.service_origin();
    }
    if (parsed->host() && host == hosts.console_host) {
        return hosts.console_origin();
    }
    return Error("Bridge baseUrl must be pinned to " + both);
}

std::expected<std::vector<std::string>, std::string> validated_targets(const std::vector<std::string>& entries) {
    std::vector<std::string> targets;
    for (const auto& entry : entries) {
        // Blank entries are skipped rather than rejected; kept entries are the trimmed text, not
        // the parser's serialization.
        const std::string trimmed(trim_white_space(entry));
        if (trimmed.empty()) {
            continue;
        }
        const auto parsed = url::parse(trimmed);
        if (!parsed) {
            // The first bad entry ends validation, and no partial list is returned.
            return Error("Invalid allowed target URL: " + trimmed);
        }
        if (parsed->scheme() != "http" && parsed->scheme() != "https") {
            return Error("Allowed target must use http or https: " + trimmed);
        }
        if (!parsed->username().empty() || !parsed->password().empty()) {
            return Error("Allowed targets must not include embedded credentials");
        }
        // host_is_blocked decides which hosts are refused; the message names metadata and
        // link-local addresses.
        if (host_is_blocked(*parsed)) {
            return Error("Blocked metadata or link-local target IP/host: " + trimmed);
        }
        targets.push_back(trimmed);
    }
    return targets;
}

BridgeStatus started_status(const std::string& tunnel_id, ValidatedStart validated) {
    BridgeStatus status;
    status.running = true;
    status.tunnel_id = tunnel_id;
    status.base_url = std::move(validated.base_url);
    status.allowed_targets = std::move(validated.allowed_targets);
    // The new status replaces the old one whole, so this entry starts a fresh log.
    status.logs.push_back({now_ms(), "info", "Started local Orvane Bridge for tunnel " + tunnel_id});
    return status;
}

} // namespace

std::expected<ValidatedStart, std::string> validate_bridge_start(const BridgeHosts& hosts, std::string_view base_url,
                                                                 std::string_view tunnel_id,
                                                                 std::string_view connector_token,
                                                                 const std::vector<std::string>& allowed_targets) {
    // This check comes first, so a missing token is reported even when the base URL is also bad.
    if (trim_white_space(tunnel_id).empty() || trim_white_space(connector_token).empty()) {
        return Error("tunnelId and connectorToken are required");
    }
    auto base = pinned_base(hosts, base_url);
    if (!base) {
        return Error(base.error());
    }
    auto targets = validated_targets(allowed_targets);
    if (!targets) {
        return Error(targets.error());
    }
    return ValidatedStart{std::move(*base), std::move(*targets)};
}

std::expected<BridgeStatus, std::string> bridge_start(EventSink& app, BridgeManager& manager, std::string base_url,
                                                      std::string tunnel_id, std::string connector_token,
                                                      std::vector<std::string> allowed_targets) {
    // Uses the build's hosts and default daemon settings.
    return bridge_start(app, manager, default_bridge_config(), std::move(base_url), std::move(tunnel_id),
                        std::move(connector_token), std::move(allowed_targets));
}

std::expected<BridgeStatus, std::string> bridge_start(EventSink& app, BridgeManager& manager,
                                                      const BridgeConfig& config, std::string base_url,
                                                      std::string tunnel_id, std::string connector_token,
                                                      std::vector<std::string> allowed_targets) {
    auto validated = validate_bridge_start(config.hosts, base_url, tunnel_id, connector_token, allowed_targets);
    if (!validated) {
        return Error(validated.error());
    }
    // The token goes only into the daemon inputs; the status that is emitted and returned never
    // holds it.
    DaemonInputs inputs{validated->base_url, std::move(connector_token), tunnel_id, validated->allowed_targets};
    {
        auto state = manager.lock();
        // The old daemon is aborted and the status replaced in one locked section, so no observer
        // sees the old daemon alongside the new status.
        if (auto old = std::move(state->task)) {
            old->abort();
        }
        state->status = started_status(tunnel_id, std::move(*validated));
        emit_status(app, state->status);
    }
    // spawn_bridge_daemon receives the manager, and the lock is kept for short sections only, so
    // it is not held here.
    auto task = spawn_bridge_daemon(app, manager, std::move(inputs), config.daemon);
    auto state = manager.lock();
    state->task = std::move(task);
    return status_snapshot(state->status);
}

BridgeStatus bridge_stop(EventSink& app, BridgeManager& manager) {
    auto state = manager.lock();
    // With no task, the status is still marked stopped and the stop is logged.
    if (auto task = std::move(state->task)) {
        task->abort();
    }
    state->status.running = false;
    // Appended without trimming; the next push_log brings the log back to its bound.
    state->status.logs.push_back({now_ms(), "info", "Bridge daemon stopped"});
    BridgeStatus snapshot = status_snapshot(state->status);
    // The snapshot that is emitted is the same one returned.
    emit_status(app, snapshot);
    return snapshot;
}

BridgeStatus bridge_status(BridgeManager& manager) {
    auto state = manager.lock();
    return status_snapshot(state->status);
}

} // namespace orvane::bridge
