#include "base/xdg.hpp"
#include "framework/detail/core/command_args.hpp"
#include "framework/detail/core/page_call.hpp"
#include "framework/detail/core/runtime.hpp"
#include "framework/detail/core/typed_args.hpp"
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

QString env_dir(const char* name) {
    const auto dir = base::absolute_env_dir(name);
    return dir ? QString::fromLocal8Bit(dir->native()) : QString();
}

QString xdg(const char* name, const QString& fallback) {
    const QString value = env_dir(name);
    return value.isEmpty() ? fallback : value;
}

QString standard(QStandardPaths::StandardLocation location) {
    return QStandardPaths::writableLocation(location);
}

QString join(const QString& base, const std::string& name) {
    return base.isEmpty() ? QString() : base + QLatin1Char('/') + QString::fromStdString(name);
}

// The numbered base folders pages name ("directory"); empty when the desktop has none.
QString base_directory(const Runtime& runtime, std::uint64_t directory) {
    const QString home = QDir::homePath();
    const QString data = xdg("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    const std::string& identifier = runtime.context().identity.identifier;
    switch (directory) {
    case 1:
        return standard(QStandardPaths::MusicLocation);
    case 2:
        return xdg("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
    case 3:
        return xdg("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    case 4:
    case 5:
        return data;
    case 6:
        return standard(QStandardPaths::DocumentsLocation);
    case 7:
        return standard(QStandardPaths::DownloadLocation);
    case 8:
        return standard(QStandardPaths::PicturesLocation);
    case 9:
        return standard(QStandardPaths::PublicShareLocation);
    case 10:
        return standard(QStandardPaths::MoviesLocation);
    case 11:
        return QCoreApplication::applicationDirPath();
    case 12:
        return QDir::tempPath();
    case 13:
        return join(xdg("XDG_CONFIG_HOME", home + QStringLiteral("/.config")), identifier);
    case 14:
    case 15:
        return join(data, identifier);
    case 16:
        return join(xdg("XDG_CACHE_HOME", home + QStringLiteral("/.cache")), identifier);
    case 17:
        return join(data, identifier + "/logs");
    case 18:
        return standard(QStandardPaths::DesktopLocation);
    case 19:
        return xdg("XDG_BIN_HOME", home + QStringLiteral("/.local/bin"));
    case 20:
        return data + QStringLiteral("/fonts");
    case 21:
        return home;
    case 22:
        return env_dir("XDG_RUNTIME_DIR");
    case 23:
        return standard(QStandardPaths::TemplatesLocation);
    default:
        return QString();
    }
}

// Lexical clean-up as Node's path.normalize does it: "." and ".." folded, repeated slashes joined, a trailing
// slash kept, "." for nothing.
std::string normalize(const std::string& path) {
    if (path.empty()) {
        return ".";
    }
    const bool absolute = path.front() == '/';
    const bool trailing = path.back() == '/';
    std::vector<std::string> parts;
    std::size_t start = 0;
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
    if (out.empty()) {
        return ".";
    }
    if (trailing && out != "/") {
        out += '/';
    }
    return out;
}

std::string join_all(const std::vector<std::string>& paths) {
    std::string joined;
    for (const auto& path : paths) {
        if (!path.empty()) {
            joined += (joined.empty() ? "" : "/") + path;
        }
    }
    return joined.empty() ? "." : normalize(joined);
}

std::string resolve(const std::vector<std::string>& paths) {
    std::string resolved = fs::current_path().string();
    for (const auto& path : paths) {
        if (path.empty()) {
            continue;
        }
        resolved = path.front() == '/' ? path : resolved + "/" + path;
    }
    resolved = normalize(resolved);
    if (resolved.size() > 1 && resolved.back() == '/') {
        resolved.pop_back();
    }
    return resolved;
}

void with_path(const PageCall& call, const std::function<void(const std::string&)>& body) {
    const auto path = string_arg(call.args, "path");
    path ? body(*path) : call.fail(path.error());
}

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
    if (*directory < 1 || *directory > 23) {
        return call.fail("invalid type for key directory: expected a base directory from 1 to 23");
    }
    const QString base = base_directory(call.runtime, *directory);
    if (base.isEmpty()) {
        return call.fail("unknown path");
    }
    std::string resolved = base.toStdString();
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
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
            return call.fail("invalid type for key name: expected a program name without folders");
        }
        const QString candidate =
            QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromStdString(name);
        const QFileInfo info(candidate);
        if (!info.isFile() || !info.isExecutable()) {
            return call.fail("external binary `" + name + "` not found beside the program");
        }
        call.ok(candidate.toStdString());
    }
}

const PageCommands& commands() {
    static const PageCommands table{
        {"resolve_directory", resolve_directory},
        {"resolve", [](const PageCall& c) { with_paths(c, [](const auto& p) { return Json(resolve(p)); }); }},
        {"join", [](const PageCall& c) { with_paths(c, [](const auto& p) { return Json(join_all(p)); }); }},
        {"normalize", [](const PageCall& c) { with_path(c, [&](const std::string& p) { c.ok(normalize(p)); }); }},
        {"is_absolute",
         [](const PageCall& c) { with_path(c, [&](const std::string& p) { c.ok(p.starts_with('/')); }); }},
        {"dirname",
         [](const PageCall& c) {
             with_path(c, [&](const std::string& p) {
                 const fs::path path(p);
                 if (p.empty() || !path.has_relative_path()) {
                     return c.fail("path does not have a parent");
                 }
                 // "a/b/" names b, as "a/b" does.
                 fs::path trimmed = path;
                 while (trimmed.has_relative_path() && trimmed.filename().empty()) {
                     trimmed = trimmed.parent_path();
                 }
                 c.ok(trimmed.parent_path().string());
             });
         }},
        {"basename",
         [](const PageCall& c) {
             const auto ext = optional_string_arg(c.args, "ext");
             if (!ext) {
                 return c.fail(ext.error());
             }
             with_path(c, [&](const std::string& p) {
                 fs::path trimmed(p);
                 while (trimmed.has_relative_path() && trimmed.filename().empty()) {
                     trimmed = trimmed.parent_path();
                 }
                 std::string name = trimmed.has_relative_path() ? trimmed.filename().string() : "";
                 if (name.empty() || name == "." || name == "..") {
                     return c.fail("path does not have a basename");
                 }
                 if (*ext && !(*ext)->empty() && name.size() > (*ext)->size() && name.ends_with(**ext)) {
                     name.resize(name.size() - (*ext)->size());
                 }
                 c.ok(name);
             });
         }},
        {"extname",
         [](const PageCall& c) {
             with_path(c, [&](const std::string& p) {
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

CommandTable path_commands() {
    return rows("path", commands());
}

} // namespace orvane::framework::detail
