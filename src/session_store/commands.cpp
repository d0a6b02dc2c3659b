#include "session_store/commands.hpp"

#include "session_store/chunks.hpp"

#include <algorithm>

namespace orvane::session_store {
namespace {

constexpr const char* count_user = "session_chunks";
constexpr const char* legacy_user = "session";

std::string chunk_user(std::size_t index) {
    return "session_" + std::to_string(index);
}

std::optional<std::string> read_chunked(CredentialStore& credentials) {
    auto count_entry = credentials.open(service_name, count_user);
    if (!count_entry)
        return std::nullopt;
    auto count_text = (*count_entry)->read();
    if (!count_text)
        return std::nullopt;
    auto count = parse_count(*count_text);
    if (!count || *count == 0 || *count > max_chunks)
        return std::nullopt;
    std::string joined;
    for (std::uint64_t i = 0; i < *count; ++i) {
        auto entry = credentials.open(service_name, chunk_user(i));
        if (!entry)
            return std::nullopt;
        auto text = (*entry)->read();
        if (!text)
            return std::nullopt;
        joined += *text;
    }
    if (joined.empty())
        return std::nullopt;
    return joined;
}

std::expected<void, std::string> write_chunked(CredentialStore& credentials, const std::vector<std::string>& chunks,
                                               std::size_t payload_chars, std::ostream& warnings) {
    const auto n = chunks.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto entry = credentials.open(service_name, chunk_user(i));
        auto written = entry ? (*entry)->write(chunks[i]) : std::unexpected(entry.error());
        if (!written) {
            warnings << "[orvane-auth-store] WARN: Windows Credential Manager chunk " << i << "/" << n << " failed ("
                     << written.error() << "); payload length=" << payload_chars << " chars.\n"
                     << std::flush;
            return std::unexpected(written.error());
        }
    }
    auto count_entry = credentials.open(service_name, count_user);
    if (!count_entry)
        return std::unexpected(count_entry.error());
    return (*count_entry)->write(std::to_string(n));
}

} // namespace

void clear_credential_entries(CredentialStore& credentials) {
    // Every failure here is ignored: a leftover entry is harmless once the count entry is gone.
    if (auto count_entry = credentials.open(service_name, count_user)) {
        std::uint64_t to_delete = max_chunks;
        if (auto text = (*count_entry)->read())
            if (auto parsed = parse_count(*text))
                to_delete = std::min<std::uint64_t>(*parsed, max_chunks);
        for (std::uint64_t i = 0; i < to_delete; ++i)
            if (auto entry = credentials.open(service_name, chunk_user(i)))
                (*entry)->remove();
        (*count_entry)->remove();
    }
    if (auto legacy = credentials.open(service_name, legacy_user))
        (*legacy)->remove();
}

std::expected<std::optional<std::string>, std::string> auth_store_get(const Backends& b) {
    if (auto chunked = read_chunked(b.credentials))
        return chunked;

    auto legacy = b.credentials.open(service_name, legacy_user);
    if (!legacy)
        return std::unexpected(legacy.error());
    auto legacy_text = (*legacy)->read();
    if (legacy_text)
        return std::optional<std::string>(std::move(*legacy_text));
    if (legacy_text.error().kind == ReadFailure::Kind::Other)
        b.warnings << "[orvane-auth-store] WARN: Windows Credential Manager read failed (" << legacy_text.error().text
                   << "); checking fallback store.\n"
                   << std::flush;

    auto path = session_file_path(b.data_dir);
    if (!path)
        return std::unexpected(path.error());
    return read_session_file(*path);
}

std::expected<void, std::string> auth_store_set(const Backends& b, const std::string& value) {
    clear_credential_entries(b.credentials);
    const auto chunks = split_chunks(value);
    const auto n = chunks.size();
    if (n > max_chunks) {
        b.warnings << "[orvane-auth-store] WARN: Session payload (" << char_count(value)
                   << " chars) exceeds Windows Credential Manager chunk capacity; using local fallback file.\n"
                   << std::flush;
    } else if (n > 0) {
        if (write_chunked(b.credentials, chunks, char_count(value), b.warnings)) {
            if (auto path = session_file_path(b.data_dir))
                delete_session_file(*path);
            return {};
        }
        clear_credential_entries(b.credentials);
    }

    auto path = session_file_path(b.data_dir);
    if (!path)
        return std::unexpected(path.error());
    return write_session_file(*path, value);
}

std::expected<void, std::string> auth_store_clear(const Backends& b) {
    clear_credential_entries(b.credentials);
    if (auto path = session_file_path(b.data_dir))
        delete_session_file(*path);
    return {};
}

} // namespace orvane::session_store
