/*
 * Answers the page's path commands: each resolves one of 23 numbered base folders, does a lexical
 * path operation, or finds a helper program beside the executable. Base folders come from XDG
 * environment variables with home-based fallbacks, from Qt's standard locations, and from the
 * program's identifier. The lexical operations fold text only and never look at the disk. Each
 * command reads its arguments, then either fails with a message or answers through `ok`. The
 * command table is built once and handed to `rows` under the name "path".
 */
#include "base/xdg.hpp"
#include "framework/detail/core/argument_readers.hpp"
#include "framework/detail/core/page_call.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/facilities/facilities.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <filesystem>
#include <functional>
#include <map>

namespace orvane::framework::detail {

namespace {

namespace fs = std::filesystem;

// Empty when `absolute_env_dir` gives nothing; otherwise the path in the local 8-bit encoding.
QString env_dir(const char* name) {
    const auto dir = base::absolute_env_dir(name);
    return dir ? QString::fromLocal8Bit(dir->native()) : QString();
}

// For example, with XDG_CONFIG_HOME unset and home /home/u, the result is /home/u/.config.
QString xdg(const char* name, const QString& fallback) {
    const QString value = env_dir(name);
    return value.isEmpty() ? fallback : value;
}

QString standard(QStandardPaths::StandardLocation location) {
    return QStandardPaths::writableLocation(location);
}

// An empty base stays empty, so a missing folder ends as "unknown path" instead of "/name".
QString join(const QString& base, const std::string& name) {
    return base.isEmpty() ? QString() : base + QLatin1Char('/') + QString::fromStdString(name);
}

// The base folders pages name by number ("directory"); the numbers are part of the page API.
enum class BaseDirectory : std::uint64_t {
    Audio = 1,
    Cache = 2,
    Config = 3,
    Data = 4,
    LocalData = 5,
    Document = 6,
    Download = 7,
    Picture = 8,
    Public = 9,
    Video = 10,
    Resource = 11,
    Temp = 12,
    AppConfig = 13,
    AppData = 14,
    AppLocalData = 15,
    AppCache = 16,
    AppLog = 17,
    Desktop = 18,
    Executable = 19,
    Font = 20,
    Home = 21,
    Runtime = 22,
    Template = 23,
};

// The range check in `resolve_directory` relies on these bounds and on the numbers running from 1
// to 23 without gaps.
constexpr auto first_base_directory = static_cast<std::uint64_t>(BaseDirectory::Audio);
constexpr auto last_base_directory = static_cast<std::uint64_t>(BaseDirectory::Template);

// Empty when the desktop has no such folder.
QString base_directory(const Runtime& runtime, BaseDirectory directory) {
    // Data and LocalData share `data`; Font, AppData, AppLocalData and AppLog are built under it
    // as well.
    const QString home = QDir::homePath();
    const QString data = xdg("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    const std::string& identifier = runtime.context().identity.identifier;
    switch (directory) {
    case BaseDirectory::Audio:
        return standard(QStandardPaths::MusicLocation);
    case BaseDirectory::Cache:
        return xdg("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
    case BaseDirectory::Config:
        return xdg("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    case BaseDirectory::Data:
    case BaseDirectory::LocalData:
        return data;
    case BaseDirectory::Document:
        return standard(QStandardPaths::DocumentsLocation);
    case BaseDirectory::Download:
        return standard(QStandardPaths::DownloadLocation);
    case BaseDirectory::Picture:
        return standard(QStandardPaths::PicturesLocation);
    case BaseDirectory::Public:
        return standard(QStandardPaths::PublicShareLocation);
    case BaseDirectory::Video:
        return standard(QStandardPaths::MoviesLocation);
    case BaseDirectory::Resource:
        return QCoreApplication::applicationDirPath();
    case BaseDirectory::Temp:
        return QDir::tempPath();
    case BaseDirectory::AppConfig:
        return join(xdg("XDG_CONFIG_HOME", home + QStringLiteral("/.config")), identifier);
    case BaseDirectory::AppData:
    case BaseDirectory::AppLocalData:
        return join(data, identifier);
    case BaseDirectory::AppCache:
        return join(xdg("XDG_CACHE_HOME", home + QStringLiteral("/.cache")), identifier);
    case BaseDirectory::AppLog:
        return join(data, identifier + "/logs");
    case BaseDirectory::Desktop:
        return standard(QStandardPaths::DesktopLocation);
    case BaseDirectory::Executable:
        return xdg("XDG_BIN_HOME", home + QStringLiteral("/.local/bin"));
    case BaseDirectory::Font:
        return data + QStringLiteral("/fonts");
    case BaseDirectory::Home:
        return home;
    case BaseDirectory::Runtime:
        return env_dir("XDG_RUNTIME_DIR");
    case BaseDirectory::Template:
        return standard(QStandardPaths::TemplatesLocation);
    }
    // Reached only by a value cast from outside the enumerators.
    return QString();
}

// Lexical clean-up as Node's path.normalize does it: "." and ".." folded, repeated slashes joined, a trailing
// slash kept, "." for nothing.
std::string normalize(const std::string& path) {
    // For example, "a/./b/../../c/" keeps a and b, pops both on each "..", keeps c, and gives
    // "c/". In "/../x" the ".." is dropped at the root, giving "/x"; in "../a" it is kept.
    if (path.empty()) {
        return ".";
    }
    const bool absolute = path.front() == '/';
    const bool trailing = path.back() == '/';
    std::vector<std::string> parts;
    std::size_t start = 0;
    // `<=` also takes the segment after the last slash, which is empty for a trailing slash and so
    // skipped.
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part);
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        out += (i > 0 ? "/" : "") + parts[i];
    }
    // Reached only by a relative path whose parts all fold away, such as "a/.." or "./".
    if (out.empty()) {
        return ".";
    }
    if (trailing && out != "/") {
        out += '/';
    }
    return out;
}

// Empty pieces are skipped and the rest are joined with slashes, so a later absolute piece does
// not restart the path: {"a", "", "/b"} becomes "a//b" and then "a/b". With nothing left, the
// result is ".".
std::string join_all(const std::vector<std::string>& paths) {
    std::string joined;
    for (const auto& path : paths) {
        if (!path.empty()) {
            joined += (joined.empty() ? "" : "/") + path;
        }
    }
    return joined.empty() ? "." : normalize(joined);
}

// Starts from the process's current directory, and a later absolute piece restarts the path. For
// example, with cwd /w, {"a", "/b", "c"} becomes /b/c.
std::string resolve(const std::vector<std::string>& paths) {
    std::string resolved = fs::current_path().string();
    for (const auto& path : paths) {
        if (path.empty()) {
            continue;
        }
        resolved = path.front() == '/' ? path : resolved + "/" + path;
    }
    resolved = normalize(resolved);
    // A trailing slash is dropped, except on the root "/".
    if (resolved.size() > 1 && resolved.back() == '/') {
        resolved.pop_back();
    }
    return resolved;
}

// `body` runs only when `path` is a string; otherwise the argument error is the answer.
void with_path(const PageCall& call, const std::function<void(const std::string&)>& body) {
    const auto path = string_arg(call.args, "path");
    path ? body(*path) : call.fail(path.error());
}

// Whatever `body` returns is sent as the successful answer.
void with_paths(const PageCall& call, const std::function<Json(const std::vector<std::string>&)>& body) {
    const auto paths = string_list_arg(call.args, "paths");
    paths ? call.ok(body(*paths)) : call.fail(paths.error());
}

void resolve_directory(const PageCall& call) {
    const auto directory = id_arg(call.args, "directory");
    const auto path = optional_string_arg(call.args, "path");
    if (!directory || !path) {
        return call.fail(!directory ? directory.error() : path.error());
    }
    // Checked before the cast, so `base_directory` only ever sees a value from 1 to 23.
    if (*directory < first_base_directory || *directory > last_base_directory) {
        return call.fail("invalid type for key directory: expected a base directory from 1 to 23");
    }
    const QString base = base_directory(call.runtime, static_cast<BaseDirectory>(*directory));
    if (base.isEmpty()) {
        return call.fail("unknown path");
    }
    std::string resolved = base.toStdString();
    // With no path, or an empty one, the base is returned as is; otherwise the joined text is
    // normalized, so base plus "a/../b" gives base/b.
    if (*path && !(*path)->empty()) {
        resolved = normalize(resolved + "/" + **path);
    }
    call.ok(resolved);
}

void resolve_external_bin(const PageCall& call) {
    const auto name_arg = string_arg(call.args, "name");
    if (!name_arg) {
        return call.fail(name_arg.error());
    }
    const std::string& name = *name_arg;
    {
        // Refusing every slash, ".", and ".." keeps the candidate a direct child of the program's
        // own folder.
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
            return call.fail("invalid type for key name: expected a program name without folders");
        }
        const QString candidate =
            QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromStdString(name);
        const QFileInfo info(candidate);
        // It must be a regular file the current user may execute.
        if (!info.isFile() || !info.isExecutable()) {
            return call.fail("external binary `" + name + "` not found beside the program");
        }
        call.ok(candidate.toStdString());
    }
}

const PageCommands& commands() {
    // Built on first use and shared by later calls.
    static const PageCommands table{
        {"resolve_directory", resolve_directory},
        {"resolve", [](const PageCall& c) { with_paths(c, [](const auto& p) { return Json(resolve(p)); }); }},
        {"join", [](const PageCall& c) { with_paths(c, [](const auto& p) { return Json(join_all(p)); }); }},
        {"normalize", [](const PageCall& c) { with_path(c, [&](const std::string& p) { c.ok(normalize(p)); }); }},
        {"is_absolute",
         [](const PageCall& c) { with_path(c, [&](const std::string& p) { c.ok(p.starts_with('/')); }); }},
        {"dirname",
         [](const PageCall& c) {
             // Fails on an empty path and on one that is only a root, such as "/". A bare name
             // such as "a" has an empty parent, and that empty string is the answer.
             with_path(c, [&](const std::string& p) {
                 const fs::path path(p);
                 if (p.empty() || !path.has_relative_path()) {
                     return c.fail("path does not have a parent");
                 }
                 // "a/b/" names b, as "a/b" does.
                 fs::path trimmed = path;
                 // In `std::filesystem`, "a/b/" has an empty filename and its parent is "a/b", so
                 // this loop strips the trailing slashes.
                 while (trimmed.has_relative_path() && trimmed.filename().empty()) {
                     trimmed = trimmed.parent_path();
                 }
                 c.ok(trimmed.parent_path().string());
             });
         }},
        {"basename",
         [](const PageCall& c) {
             // Read before the path, so a bad `ext` is reported first.
             const auto ext = optional_string_arg(c.args, "ext");
             if (!ext) {
                 return c.fail(ext.error());
             }
             with_path(c, [&](const std::string& p) {
                 fs::path trimmed(p);
                 while (trimmed.has_relative_path() && trimmed.filename().empty()) {
                     trimmed = trimmed.parent_path();
                 }
                 // A root or empty path leaves no relative part, so the name is empty and the call
                 // fails.
                 std::string name = trimmed.has_relative_path() ? trimmed.filename().string() : "";
                 if (name.empty() || name == "." || name == "..") {
                     return c.fail("path does not have a basename");
                 }
                 // Stripped only when the name is longer than the suffix: "a.txt" with ".txt"
                 // gives "a", while ".txt" stays ".txt".
                 if (*ext && !(*ext)->empty() && name.size() > (*ext)->size() && name.ends_with(**ext)) {
                     name.resize(name.size() - (*ext)->size());
                 }
                 c.ok(name);
             });
         }},
        {"extname",
         [](const PageCall& c) {
             with_path(c, [&](const std::string& p) {
                 // A path with a trailing slash has an empty filename and fails. A dot at position
                 // 0 marks a hidden name such as ".bashrc", not an extension; ".." needs its own
                 // check because its last dot is at 1. "a.tar.gz" gives "gz", without the dot.
                 const std::string name = fs::path(p).filename().string();
                 const auto dot = name.rfind('.');
                 if (name.empty() || dot == std::string::npos || dot == 0 || name == "..") {
                     return c.fail("path does not have an extension");
                 }
                 c.ok(name.substr(dot + 1));
             });
         }},
        {"resolve_external_bin", resolve_external_bin},
    };
    return table;
}

} // namespace

// Hands the shared table to `rows` with the name "path".
CommandTable path_commands() {
    return rows("path", commands());
}

} // namespace orvane::framework::detail
