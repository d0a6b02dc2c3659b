// Run plain for the file figures and through tests/support/keyring-session.sh for the keyring figures (Keyring*: one
// store, so one service connection, for all rounds; CommandKeyring*: the default commands, each connecting afresh). The
// NoService figures: with DBUS_SESSION_BUS_ADDRESS unset (no bus at all), or under `dbus-run-session` on a headless
// machine (the keyring is activatable but has no unlocked collection, so every write is refused).
#include "session_store/commands.hpp"
#include "session_store/secret_service_store.hpp"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace ss = orvane::session_store;

namespace {

const std::string typical_session = [] {
    std::string s = R"({"access_token":")";
    while (s.size() < 1980)
        s += "eyJhbGciOiJFZERTQSJ9";
    return s + R"(","expires_at":0})";
}();

struct Folder {
    Folder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "orvane-bench.XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~Folder() { std::filesystem::remove_all(path); }
    ss::DataDirResolver resolver() const {
        return [p = path] { return std::expected<std::filesystem::path, std::string>(p); };
    }
    std::filesystem::path path;
};

void run_set_get(benchmark::State& state, ss::CredentialStore& credentials, bool get) {
    Folder folder;
    std::ostringstream sink;
    ss::Backends backends{credentials, folder.resolver(), sink};
    if (!ss::auth_store_set(backends, typical_session)) {
        state.SkipWithError("set failed");
        return;
    }
    for (auto _ : state) {
        if (get)
            benchmark::DoNotOptimize(ss::auth_store_get(backends));
        else
            benchmark::DoNotOptimize(ss::auth_store_set(backends, typical_session));
        sink.str({});
    }
    ss::auth_store_clear(backends);
}

void BM_KeyringSet(benchmark::State& state) {
    if (!ss::probe_secret_service())
        return state.SkipWithError("no Secret Service: run through keyring-session.sh");
    ss::SecretServiceStore store;
    run_set_get(state, store, false);
}

void BM_KeyringGet(benchmark::State& state) {
    if (!ss::probe_secret_service())
        return state.SkipWithError("no Secret Service: run through keyring-session.sh");
    ss::SecretServiceStore store;
    run_set_get(state, store, true);
}

// One whole command as the program runs it: bus probe, a fresh service proxy and session, then the entries.
void run_command(benchmark::State& state, bool get) {
    if (!ss::probe_secret_service())
        return state.SkipWithError("no Secret Service: run through keyring-session.sh");
    Folder folder;
    ::setenv("XDG_DATA_HOME", folder.path.c_str(), 1);
    if (!ss::auth_store_set(typical_session))
        return state.SkipWithError("set failed");
    for (auto _ : state) {
        if (get)
            benchmark::DoNotOptimize(ss::auth_store_get());
        else
            benchmark::DoNotOptimize(ss::auth_store_set(typical_session));
    }
    ss::auth_store_clear();
}

void BM_CommandKeyringSet(benchmark::State& state) {
    run_command(state, false);
}

void BM_CommandKeyringGet(benchmark::State& state) {
    run_command(state, true);
}

void BM_FileSet(benchmark::State& state) {
    ss::UnavailableStore store("not used");
    run_set_get(state, store, false);
}

void BM_FileGet(benchmark::State& state) {
    ss::UnavailableStore store("not used");
    run_set_get(state, store, true);
}

// The whole default command, bus probe included, in whatever session this runs in; meant for one without a
// usable Secret Service.
void BM_NoServiceGet(benchmark::State& state) {
    Folder folder;
    ::setenv("XDG_DATA_HOME", folder.path.c_str(), 1);
    std::ostringstream silence;
    auto* old = std::cerr.rdbuf(silence.rdbuf());
    for (auto _ : state) {
        benchmark::DoNotOptimize(ss::auth_store_get());
        silence.str({});
    }
    std::cerr.rdbuf(old);
}

void BM_NoServiceSet(benchmark::State& state) {
    Folder folder;
    ::setenv("XDG_DATA_HOME", folder.path.c_str(), 1);
    std::ostringstream silence;
    auto* old = std::cerr.rdbuf(silence.rdbuf());
    for (auto _ : state) {
        benchmark::DoNotOptimize(ss::auth_store_set(typical_session));
        silence.str({});
    }
    std::cerr.rdbuf(old);
}

} // namespace

BENCHMARK(BM_KeyringSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyringGet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandKeyringSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandKeyringGet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileSet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FileGet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoServiceGet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoServiceSet)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
