#include "framework/services/opener.hpp"

#include "framework/detail/core/command_args.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/facilities/facilities.hpp"

#include <QFileInfo>
#include <algorithm>

namespace orvane::framework::detail {

namespace {

void open_url(const PageCall& call, services::Opener& opener) {
    const auto url = string_arg(call.args, "url");
    const auto with = optional_string_arg(call.args, "with");
    if (!url || !with) {
        return call.fail(!url ? url.error() : with.error());
    }
    if (*with) {
        return call.fail("opening a URL with a chosen program is not supported");
    }
    const auto opened = opener.open_url(QString::fromStdString(*url));
    opened ? call.ok() : call.fail(opened.error().toStdString());
}

// `paths` (a list) or `path` (one).
std::expected<QStringList, std::string> read_paths(const Json& args) {
    QStringList paths;
    if (const auto list = args.find("paths"); list != args.end()) {
        if (!list->is_array() || list->empty() ||
            !std::ranges::all_of(*list, [](const Json& item) { return item.is_string(); })) {
            return std::unexpected("invalid type for key paths: expected a non-empty array of strings");
        }
        for (const auto& item : *list) {
            paths << QString::fromStdString(item.get<std::string>());
        }
    } else {
        const auto path = string_arg(args, "path");
        if (!path) {
            return std::unexpected(path.error());
        }
        paths << QString::fromStdString(*path);
    }
    for (const auto& path : paths) {
        if (!QFileInfo(path).isAbsolute()) {
            return std::unexpected("path must be absolute: " + path.toStdString());
        }
        if (!QFileInfo::exists(path)) {
            return std::unexpected("path does not exist: " + path.toStdString());
        }
    }
    return paths;
}

// What a remote page hears of any failure to reveal: which path was wrong, or whether it exists, is not its to learn.
constexpr const char* kNotRevealed = "the items could not be revealed";

void reveal_item_in_dir(const PageCall& call) {
    const auto paths = read_paths(call.args);
    if (!paths) {
        return call.fail(call.confined && paths.error().starts_with("path ") ? kNotRevealed : paths.error());
    }
    services::Opener::reveal_items(*paths, [respond = call.respond, confined = call.confined](const QString& error) {
        if (error.isEmpty()) {
            return respond(true, Json());
        }
        respond(false, Json(confined ? std::string(kNotRevealed) : error.toStdString()));
    });
}

} // namespace

CommandTable opener_commands() {
    return rows("opener", {
                              {"open_url",
                               [](const PageCall& call) {
                                   auto* opener = call.runtime.opener();
                                   if (opener == nullptr) {
                                       return call.fail("the opener service is not registered");
                                   }
                                   open_url(call, *opener);
                               }},
                              {"reveal_item_in_dir",
                               [](const PageCall& call) {
                                   if (call.runtime.opener() == nullptr) {
                                       return call.fail("the opener service is not registered");
                                   }
                                   reveal_item_in_dir(call);
                               }},
                          });
}

} // namespace orvane::framework::detail
