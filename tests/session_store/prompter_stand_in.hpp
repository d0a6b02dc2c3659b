#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _GDBusConnection GDBusConnection;

// Stands in for the desktop's system prompter (gcr's org.gnome.keyring.SystemPrompter) on the session bus, as a
// person who sees the keyring's unlock dialog and never answers it: it takes every prompt and replies to none.
// Counts the dialogs the keyring opened, so a test can hold a command to at most one.
namespace orvane::session_store::testing {

class PrompterStandIn {
public:
    PrompterStandIn();
    ~PrompterStandIn();
    PrompterStandIn(const PrompterStandIn&) = delete;
    PrompterStandIn& operator=(const PrompterStandIn&) = delete;

    // Password dialogs the keyring asked for so far.
    int prompts() const;
    // Waits until at least `count` dialogs were asked for; false when that did not happen within `seconds`.
    bool wait_for_prompts(int count, int seconds) const;

private:
    void serve();

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    int prompts_ = 0;
    bool ready_ = false;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* bus_ = nullptr;
    std::thread thread_;
};

} // namespace orvane::session_store::testing
