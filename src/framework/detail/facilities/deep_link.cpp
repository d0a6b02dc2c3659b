/*
 * Starts the deep-link service once and serves its get_current command. Links the service reports
 * later are delivered to listening pages as kDeepLinkNewUrlEvent with a list of strings.
 */
#include "framework/deep_link.hpp"

#include "framework/detail/core/runtime.hpp"
#include "framework/detail/core/state_rows.hpp"
#include "framework/detail/facilities/facilities.hpp"
#include "framework/services/deep_link.hpp"
#include "framework/services/string_lists.hpp"

namespace orvane::framework::detail {

using services::to_strings;

std::expected<bool, std::string> start_deep_link(Runtime& runtime) {
    const auto& schemes = runtime.context().plugins.deep_link_schemes;
    const QString scheme = schemes.empty() ? QString() : QString::fromStdString(schemes.front());
    // Only the first configured scheme is passed on; with none configured, an empty QString is
    // used. mid(1) drops the program path from the arguments.
    auto& service = runtime.facility_state<services::DeepLinkService>(
        [&] { return std::make_unique<services::DeepLinkService>(scheme, runtime.args().mid(1)); });
    QObject::connect(&service, &services::DeepLinkService::newUrls, &runtime, [&runtime](const QStringList& urls) {
        runtime.events().deliver(runtime.resources(), runtime.context(), kDeepLinkNewUrlEvent, Json(to_strings(urls)),
                                 {});
    });
    // Links of this launch are announced now, before any listener exists; a later listener asks get_current() for
    // them.
    service.announce(service.current());
    return true;
}

CommandTable deep_link_commands() {
    return state_rows<services::DeepLinkService>(
        "deep-link", {{"get_current", [](const PageCall& c, services::DeepLinkService& service) {
                           // Answers null when this launch carried no links, rather than an empty
                           // list.
                           service.current().isEmpty() ? c.ok() : c.ok(Json(to_strings(service.current())));
                       }}});
}

} // namespace orvane::framework::detail
