#include "session_store/unlock_prompt.hpp"

#include "session_store/bus_calls.hpp"

#include <algorithm>
#include <gio/gio.h>
#include <optional>
#include <utility>

namespace orvane::session_store {
namespace {

constexpr const char* prompt_interface = "org.freedesktop.Secret.Prompt";

// What became of one unlock prompt. Everything here runs on the command's thread, in a main context of its own.
struct PromptWait {
    std::optional<std::expected<void, std::string>> outcome;
    bool gone = false;   // the service instance that showed the prompt left the bus, or the bus went away
    int outstanding = 0; // callbacks and destroy notifications still due from GDBus

    void settle(std::expected<void, std::string> result, bool service_gone = false) {
        if (outcome)
            return;
        outcome = std::move(result);
        gone = service_gone;
    }
};

void on_prompt_completed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                         gpointer data) {
    auto* wait = static_cast<PromptWait*>(data);
    gboolean dismissed = TRUE;
    if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(bv)")))
        g_variant_get(parameters, "(bv)", &dismissed, nullptr);
    if (dismissed)
        wait->settle(std::unexpected(std::string("the Secret Service unlock prompt was dismissed")));
    else
        wait->settle({});
}

void on_owner_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                      gpointer data) {
    const gchar* new_owner = "";
    if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)")))
        g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &new_owner);
    if (!new_owner || !*new_owner)
        static_cast<PromptWait*>(data)->settle(
            std::unexpected(std::string("Secret Service went away during its unlock prompt")), true);
}

void on_released(gpointer data) {
    --static_cast<PromptWait*>(data)->outstanding;
}

void on_prompt_called(GObject* source, GAsyncResult* result, gpointer data) {
    auto* wait = static_cast<PromptWait*>(data);
    GError* error = nullptr;
    if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error))
        g_variant_unref(reply);
    if (error) {
        const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        const bool gone = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                          g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
                          g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
                          g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED);
        if (!cancelled)
            wait->settle(std::unexpected(take_error(error, "Secret Service prompt failed")), gone);
        else
            g_error_free(error);
    }
    --wait->outstanding;
}

// Runs one iteration of `context`, waking after `ms` at the latest even when nothing else is due.
void iterate_at_most(GMainContext* context, guint ms) {
    GSource* tick = g_timeout_source_new(ms);
    g_source_set_callback(
        tick, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(tick, context);
    g_main_context_iteration(context, TRUE);
    g_source_destroy(tick);
    g_source_unref(tick);
}

} // namespace

PromptOutcome run_unlock_prompt(GDBusConnection* bus, const std::string& owner, const std::string& prompt_path,
                                std::chrono::milliseconds call_deadline, std::chrono::milliseconds prompt_deadline) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    // On the heap: should GDBus fail to hand back a callback in time, it is left to it rather than freed.
    auto* waiting = new PromptWait;
    PromptWait& wait = *waiting;

    wait.outstanding += 2;
    const guint completed =
        g_dbus_connection_signal_subscribe(bus, owner.c_str(), prompt_interface, "Completed", prompt_path.c_str(),
                                           nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_prompt_completed, &wait, on_released);
    const guint vanished = g_dbus_connection_signal_subscribe(
        bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus", owner.c_str(),
        G_DBUS_SIGNAL_FLAGS_NONE, on_owner_changed, &wait, on_released);

    // The watch is in place; an instance that left before it was cannot be seen leaving, so look once.
    if (auto present = name_has_owner(bus, owner, dbus_timeout_ms(call_deadline)); !present || !*present)
        wait.settle(std::unexpected(std::string("Secret Service went away")), true);

    GCancellable* cancel_call = g_cancellable_new();
    if (!wait.outcome) {
        ++wait.outstanding;
        g_dbus_connection_call(bus, owner.c_str(), prompt_path.c_str(), prompt_interface, "Prompt",
                               g_variant_new("(s)", ""), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                               dbus_timeout_ms(call_deadline), cancel_call, on_prompt_called, &wait);
    }

    const auto due = std::chrono::steady_clock::now() + prompt_deadline;
    while (!wait.outcome) {
        if (g_dbus_connection_is_closed(bus)) {
            wait.settle(std::unexpected(std::string("the D-Bus session bus went away")), true);
            break;
        }
        const auto left = due - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            wait.settle(std::unexpected("nobody answered the Secret Service unlock prompt within " +
                                        std::to_string(prompt_deadline.count() / 1000) + " s"));
            break;
        }
        // Wake at least every 250 ms: a closed bus connection shows up only by asking it.
        const auto slice = std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(250));
        iterate_at_most(context, static_cast<guint>(std::chrono::ceil<std::chrono::milliseconds>(slice).count()));
    }

    // A prompt nobody answered is left up rather than dismissed: gnome-keyring (42) aborts when an unlock
    // prompt is dismissed while its dialog waits, which would take the person's keyring down with it. A late
    // answer still unlocks the keyring for the next command.
    g_cancellable_cancel(cancel_call);
    g_dbus_connection_signal_unsubscribe(bus, completed);
    g_dbus_connection_signal_unsubscribe(bus, vanished);
    // GDBus still owes the cancelled call's callback and the subscriptions' release, all on this context; they
    // come at once, but the command never waits on them past a call deadline.
    const auto drained_by = std::chrono::steady_clock::now() + call_deadline;
    while (wait.outstanding > 0 && std::chrono::steady_clock::now() < drained_by) {
        iterate_at_most(context, 50);
    }
    g_main_context_pop_thread_default(context);
    auto outcome = *wait.outcome;
    const bool service_gone = wait.gone;
    if (wait.outstanding == 0) {
        g_object_unref(cancel_call);
        g_main_context_unref(context);
        delete waiting;
    }
    return {std::move(outcome), service_gone};
}

} // namespace orvane::session_store
