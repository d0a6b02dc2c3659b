#include "framework/services/opener.hpp"

#include "framework/detail/core/argument_readers.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/core/state_rows.hpp"
#include "framework/detail/facilities/facilities.hpp"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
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

// `paths` (a list) or `path` (one), as given.
std::expected<QStringList, std::string> path_list(const Json& args) {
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
    return paths;
}

std::expected<void, std::string> check_paths(const QStringList& paths) {
    for (const auto& path : paths) {
        if (!QFileInfo(path).isAbsolute()) {
            return std::unexpected("path must be absolute: " + path.toStdString());
        }
        if (!QFileInfo::exists(path)) {
            return std::unexpected("path does not exist: " + path.toStdString());
        }
    }
    return {};
}

bool under(const QString& path, const QString& folder) {
    return path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

// Whether `path` lies inside the user's download folder, the one place a confined page may show: what its own
// downloads made. Decided on the text first, so nothing outside is even looked up; then on what the path resolves
// to, so a link inside cannot lead out. A download folder that is the home folder, or holds it, admits nothing.
bool inside_downloads(const QString& path) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty() || !QFileInfo(path).isAbsolute() || !under(QDir::cleanPath(path), QDir::cleanPath(folder))) {
        return false;
    }
    const QString real_folder = QFileInfo(folder).canonicalFilePath();
    const QString real_home = QFileInfo(QDir::homePath()).canonicalFilePath();
    const QString real_path = QFileInfo(path).canonicalFilePath();
    return !real_folder.isEmpty() && !real_path.isEmpty() && real_folder != real_home &&
           !under(real_home, real_folder) && under(real_path, real_folder);
}

// What a confined page hears of any failure to reveal: which path was wrong, or whether it exists, is not its to
// learn.
constexpr const char* kNotRevealed = "the items could not be revealed";

void reveal_item_in_dir(const PageCall& call, services::Opener&) {
    const auto paths = path_list(call.args);
    if (!paths) {
        return call.fail(paths.error());
    }
    if (call.confined && !std::ranges::all_of(*paths, inside_downloads)) {
        return call.fail(kNotRevealed);
    }
    if (const auto checked = check_paths(*paths); !checked) {
        return call.fail(call.confined ? kNotRevealed : checked.error());
    }
    services::Opener::reveal_items(*paths, [respond = call.respond, confined = call.confined](const QString& error) {
        if (error.isEmpty()) {
            return respond(true, Json());
        }
        respond(false, Json(confined ? std::string(kNotRevealed) : error.toStdString()));
    });
}

} // namespace

std::expected<bool, std::string> start_opener(Runtime& runtime) {
    runtime.facility_state<services::Opener>([&runtime] {
        return std::make_unique<services::Opener>([&runtime](const QUrl& url) {
            const auto& context = runtime.context();
            return context.opener_scope && context.opener_scope(url.toEncoded().toStdString());
        });
    });
    // Links the page would open in a new window go to the opener instead.
    runtime.add_page_script(QStringLiteral(":/orvane/page/opener.js"));
    return true;
}

CommandTable opener_commands() {
    return state_rows<services::Opener>("opener", {
                                                      {"open_url", open_url},
                                                      {"reveal_item_in_dir", reveal_item_in_dir},
                                                  });
}

} // namespace orvane::framework::detail
