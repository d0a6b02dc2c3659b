#include "base/package_owner.hpp"

#include <fstream>
#include <string>

namespace orvane::base {
namespace {

bool list_names(const std::filesystem::path& list, const std::filesystem::path& lexical,
                const std::filesystem::path& resolved) {
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.front() != '/') {
            continue;
        }
        const std::filesystem::path listed(line);
        if (listed == lexical || listed == resolved) {
            return true;
        }
        // Resolving costs a few system calls per line: only lines that end in one of the file's names can name it.
        const auto name = listed.filename();
        if ((name == lexical.filename() || name == resolved.filename()) && resolved_path(listed) == resolved) {
            return true;
        }
    }
    return false;
}

} // namespace

std::filesystem::path resolved_path(const std::filesystem::path& path) {
    std::error_code ec;
    auto resolved = std::filesystem::canonical(path, ec);
    return ec ? path.lexically_normal() : resolved;
}

bool listed_by_package(const std::filesystem::path& file, const std::filesystem::path& database,
                       std::string_view package) {
    const auto lexical = file.lexically_normal();
    const auto resolved = resolved_path(file);
    if (!package.empty()) {
        return list_names(database / (std::string(package) + ".list"), lexical, resolved);
    }
    std::error_code ec;
    for (std::filesystem::directory_iterator it(database, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".list" && list_names(it->path(), lexical, resolved)) {
            return true;
        }
    }
    return false;
}

} // namespace orvane::base
