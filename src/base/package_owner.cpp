/*
 * Answers whether a file path appears in a dpkg-style file list, matching either its lexically
 * normal form or its fully resolved form. listed_by_package builds both forms and their two file
 * names once. list_names then reads one list line by line: it compares exact text first, and
 * resolves a line only when its last component equals one of those names. Without a package, every
 * .list file in the database folder is tried in directory order until one names the file.
 */
#include "base/package_owner.hpp"

#include <fstream>
#include <string>
#include <string_view>

namespace orvane::base {
namespace {

// One file by the two paths a list may use for it.
struct Wanted {
    std::string lexical;
    std::string resolved;
    std::string lexical_name;
    std::string resolved_name;
};

// True only when `name` is the line's whole last component: "/usr/bin/vim" ends with "vim" after a
// slash, but "/usr/bin/gvim" does not. An empty name, as for a path ending in a slash, matches
// nothing.
bool ends_with_name(std::string_view line, std::string_view name) {
    return !name.empty() && line.size() > name.size() && line.ends_with(name) &&
           line[line.size() - name.size() - 1] == '/';
}

// A list that cannot be opened reads as empty and gives false.
bool list_names(const std::filesystem::path& list, const Wanted& file) {
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with('/')) {
            continue;
        }
        if (line == file.lexical || line == file.resolved) {
            return true;
        }
        // Resolving costs a few system calls per line: only lines that end in one of the file's names can name it.
        if ((ends_with_name(line, file.lexical_name) || ends_with_name(line, file.resolved_name)) &&
            resolved_path(line).native() == file.resolved) {
            return true;
        }
    }
    return false;
}

} // namespace

std::filesystem::path resolved_path(const std::filesystem::path& path) {
    std::error_code ec;
    auto resolved = std::filesystem::canonical(path, ec);
    // canonical fails when any part of the path is missing, and the lexical form still lets an
    // exact text match succeed.
    return ec ? path.lexically_normal() : resolved;
}

bool listed_by_package(const std::filesystem::path& file, const std::filesystem::path& database,
                       std::string_view package) {
    const auto lexical = file.lexically_normal();
    const auto resolved = resolved_path(file);
    const Wanted wanted{lexical.native(), resolved.native(), lexical.filename().native(), resolved.filename().native()};
    if (!package.empty()) {
        return list_names(database / (std::string(package) + ".list"), wanted);
    }
    std::error_code ec;
    // A database folder that cannot be read, or an iteration error midway, ends the search with
    // false rather than an error.
    for (std::filesystem::directory_iterator it(database, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".list" && list_names(it->path(), wanted)) {
            return true;
        }
    }
    return false;
}

} // namespace orvane::base
