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

void warn_read_failed(std::ostream& warnings, const std::string& failure) {
    warnings << "[orvane-auth-store] WARN: " << credential_store_name << " read failed (" << failure
             << "); checking fallback store.\n"
             << std::flush;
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

// Chunk entries first, the count entry last. `warnings` null: no chunk warning.
std::expected<void, std::string> write_chunked(CredentialStore& credentials, const std::vector<std::string>& chunks,
                                               std::size_t payload_chars, std::ostream* warnings) {
    const auto n = chunks.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto entry = credentials.open(service_name, chunk_user(i));
        auto written = entry ? (*entry)->write(chunks[i]) : std::unexpected(entry.error());
        if (!written) {
            if (warnings)
                *warnings << "[orvane-auth-store] WARN: " << credential_store_name << " chunk " << i << "/" << n
                          << " failed (" << written.error() << "); payload length=" << payload_chars << " chars.\n"
                          << std::flush;
            return std::unexpected(written.error());
        }
    }
    auto count_entry = credentials.open(service_name, count_user);
    if (!count_entry)
        return std::unexpected(count_entry.error());
    return (*count_entry)->write(std::to_string(n));
}

bool fits_in_chunks(std::size_t n) {
    return n > 0 && n <= max_chunks;
}

// The session file's place, looked up once per command, so a refused folder is reported once.
class SessionFolder {
public:
    explicit SessionFolder(const Backends& b) : b_(b) {}
    const std::expected<std::filesystem::path, std::string>& file() {
        if (!file_) {
            file_ = session_file_path(b_.data_dir, &b_.warnings);
            if (*file_)
                remove_interrupted_writes(**file_);
        }
        return *file_;
    }

private:
    const Backends& b_;
    std::optional<std::expected<std::filesystem::path, std::string>> file_;
};

void before_folder_change(const Backends& b) {
    if (b.before_folder_change)
        b.before_folder_change();
}

// The entries have just taken the session the file holds: the file is no longer the session. The marker goes first,
// and for good before the file goes: a marker that outlived the file would read as no session at all, whereas a file
// left without its marker is ignored in favour of the entries.
void settle_in_entries(const Backends& b, const std::filesystem::path& file) {
    before_folder_change(b);
    delete_session_file_durably(resync_marker_path(file));
    before_folder_change(b);
    delete_session_file(file);
}

// The entries lag behind the session file: bring them in line now if the Secret Service lets us, else serve the
// file, which holds the newest session (or none after a clear).
std::optional<std::string> finish_pending(const Backends& b, const std::filesystem::path& file) {
    const auto marker = resync_marker_path(file);
    if (auto cleared = clear_credential_entries(b.credentials); !cleared) {
        warn_read_failed(b.warnings, cleared.error());
        return read_session_file(file);
    }
    auto content = read_session_file(file);
    const auto chunks = content ? split_chunks(*content) : std::vector<std::string>{};
    if (!fits_in_chunks(chunks.size())) {
        delete_session_file(marker);
        return content;
    }
    if (auto moved = write_chunked(b.credentials, chunks, char_count(*content), nullptr); !moved) {
        warn_read_failed(b.warnings, moved.error());
        (void)clear_credential_entries(b.credentials);
        return content;
    }
    settle_in_entries(b, file);
    return content;
}

} // namespace

std::expected<void, std::string> clear_credential_entries(CredentialStore& credentials) {
    std::expected<void, std::string> outcome;
    auto note = [&outcome](const std::expected<void, std::string>& step) {
        if (!step && outcome)
            outcome = step;
    };
    if (auto count_entry = credentials.open(service_name, count_user)) {
        std::uint64_t to_delete = max_chunks;
        if (auto text = (*count_entry)->read())
            if (auto parsed = parse_count(*text))
                to_delete = std::min<std::uint64_t>(*parsed, max_chunks);
        for (std::uint64_t i = 0; i < to_delete; ++i) {
            if (auto entry = credentials.open(service_name, chunk_user(i)))
                note((*entry)->remove());
            else
                note(std::unexpected(entry.error()));
        }
        note((*count_entry)->remove());
    } else {
        note(std::unexpected(count_entry.error()));
    }
    if (auto legacy = credentials.open(service_name, legacy_user))
        note((*legacy)->remove());
    else
        note(std::unexpected(legacy.error()));
    return outcome;
}

std::expected<std::optional<std::string>, std::string> auth_store_get(const Backends& b) {
    SessionFolder folder(b);
    if (const auto& path = folder.file(); path && own_file_exists(resync_marker_path(*path)))
        return finish_pending(b, *path);

    if (auto chunked = read_chunked(b.credentials))
        return chunked;

    auto legacy = b.credentials.open(service_name, legacy_user);
    if (!legacy)
        return std::unexpected(legacy.error());
    auto legacy_text = (*legacy)->read();
    if (legacy_text)
        return std::optional<std::string>(std::move(*legacy_text));
    if (legacy_text.error().kind == ReadFailure::Kind::Other)
        warn_read_failed(b.warnings, legacy_text.error().text);

    const auto& path = folder.file();
    if (!path)
        return std::unexpected(path.error());
    return read_session_file(*path);
}

std::expected<void, std::string> auth_store_set(const Backends& b, const std::string& value) {
    SessionFolder folder(b);
    const auto chunks = split_chunks(value);
    const auto n = chunks.size();
    if (n > max_chunks)
        b.warnings << "[orvane-auth-store] WARN: Session payload (" << char_count(value) << " chars) exceeds "
                   << credential_store_name << " chunk capacity; using local fallback file.\n"
                   << std::flush;
    const bool to_entries = fits_in_chunks(n);

    const auto& path = folder.file();
    if (!path) {
        if (!to_entries)
            return std::unexpected(path.error());
        // No folder of ours to hold the new session meanwhile: the entries are rewritten in place.
        (void)clear_credential_entries(b.credentials);
        if (write_chunked(b.credentials, chunks, char_count(value), &b.warnings))
            return {};
        (void)clear_credential_entries(b.credentials);
        return std::unexpected(path.error());
    }
    const auto marker = resync_marker_path(*path);

    // The new session is saved, and then marked as the session, before any entry changes: however the command ends
    // from here on, a get finds the old session (in the entries, until the marker exists) or the new one (in the file,
    // while the marker exists; in the entries, once they hold it whole). A session that cannot be saved changes
    // nothing, so a full disk keeps the old one.
    before_folder_change(b);
    if (auto written = write_session_file(*path, value); !written)
        return std::unexpected(written.error());
    before_folder_change(b);
    if (!own_file_exists(marker))
        if (auto marked = write_session_file(marker, ""); !marked)
            return std::unexpected(marked.error());

    const auto cleared = clear_credential_entries(b.credentials);
    if (to_entries) {
        if (write_chunked(b.credentials, chunks, char_count(value), &b.warnings)) {
            settle_in_entries(b, *path);
            return {};
        }
        // The marker stays: the entries take this session once the Secret Service lets us.
        (void)clear_credential_entries(b.credentials);
        return {};
    }
    // The file is the session's home; the marker stays only while old entries may remain.
    if (cleared) {
        before_folder_change(b);
        delete_session_file(marker);
    }
    return {};
}

std::expected<void, std::string> auth_store_clear(const Backends& b) {
    SessionFolder folder(b);
    // The clear is on record before the Secret Service is asked anything: it may keep us waiting (an unlock prompt, a
    // keyring starting up), and a sign-out must hold even when the program ends before the service answers.
    std::optional<std::filesystem::path> marker;
    if (const auto& path = folder.file()) {
        marker = resync_marker_path(*path);
        if (!own_file_exists(*marker))
            (void)write_session_file(*marker, "");
        delete_session_file(*path);
    }
    if (clear_credential_entries(b.credentials) && marker)
        delete_session_file(*marker);
    return {};
}

} // namespace orvane::session_store
