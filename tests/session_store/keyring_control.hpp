#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

// The gnome-keyring of the session that tests/support/keyring-session.sh makes. Each call returns once the keyring
// is in the state asked for, or throws naming what it waited for.
namespace orvane::session_store::testing {

std::string run_command(const std::string& command);

pid_t keyring_pid();
// The process that owns org.freedesktop.secrets now (one the bus started on demand included); 0 when none does.
pid_t keyring_owner_pid();
// Ends that process where it stands and waits until the name is free again.
void kill_keyring_owner();
bool keyring_answers();
void stop_keyring();
void continue_keyring();
// SIGTERM lets it finish what it has in hand; SIGKILL ends it where it stands, stopped or not.
void kill_keyring(int signal);
// Again with the same keyrings, unlocked.
void start_keyring();
void lock_keyring();
// The session the program's store keeps in the keyring, its chunks joined; none when there is none.
std::optional<std::string> keyring_session();

} // namespace orvane::session_store::testing
