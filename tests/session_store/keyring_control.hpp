#pragma once

#include <string>
#include <sys/types.h>

// The gnome-keyring of the session that tests/support/keyring-session.sh makes. Each call returns once the keyring
// is in the state asked for, or throws naming what it waited for.
namespace orvane::session_store::testing {

std::string run_command(const std::string& command);

pid_t keyring_pid();
bool keyring_answers();
void stop_keyring();
void continue_keyring();
// SIGTERM lets it finish what it has in hand; SIGKILL ends it where it stands, stopped or not.
void kill_keyring(int signal);
// Again with the same keyrings, unlocked.
void start_keyring();
void lock_keyring();

} // namespace orvane::session_store::testing
