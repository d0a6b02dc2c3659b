/*
 * Stands in for the keyring's system prompter on the session bus. A thread with its own GLib main
 * context opens a private connection, exports the prompter interface and takes the prompter name.
 * It answers BeginPrompting by calling back PromptReady and counts PerformPrompt calls without
 * ever answering them, so any prompt the keyring raises stays open. The constructor returns only
 * once that thread owns the name; prompts and wait_for_prompts read the count under the shared
 * mutex, and the destructor quits the loop and joins the thread.
 */
#include "prompter_stand_in.hpp"

#include <chrono>
#include <gio/gio.h>
#include <stdexcept>
#include <string>

namespace orvane::session_store::testing {
namespace {

constexpr const char* prompter_name = "org.gnome.keyring.SystemPrompter";
constexpr const char* prompter_path = "/org/gnome/keyring/Prompter";

constexpr const char* introspection = R"(<node>
  <interface name="org.gnome.keyring.internal.Prompter">
    <method name="BeginPrompting"><arg name="callback" type="o" direction="in"/></method>
    <method name="PerformPrompt">
      <arg name="callback" type="o" direction="in"/>
      <arg name="type" type="s" direction="in"/>
      <arg name="properties" type="a{sv}" direction="in"/>
      <arg name="exchange" type="s" direction="in"/>
    </method>
    <method name="StopPrompting"><arg name="callback" type="o" direction="in"/></method>
  </interface>
</node>)";

} // namespace

PrompterStandIn::PrompterStandIn() {
    thread_ = std::thread([this] { serve(); });
    std::unique_lock lock(mutex_);
    // The thread reports through ready_ whether or not it got the name. If it never reports within
    // 30 seconds it is detached, since joining could block forever.
    if (!changed_.wait_for(lock, std::chrono::seconds(30), [this] { return ready_; })) {
        thread_.detach();
        throw std::runtime_error("the prompter stand-in did not get its name on the bus");
    }
    if (!bus_) {
        lock.unlock();
        thread_.join(); // it ends by itself when it has no name
        throw std::runtime_error("the prompter stand-in could not take its name on the bus");
    }
}

PrompterStandIn::~PrompterStandIn() {
    // Queued on the stand-in's own context, so it lands even if the loop has not started yet.
    g_main_context_invoke(
        context_,
        [](gpointer loop) {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        loop_);
    thread_.join();
}

int PrompterStandIn::prompts() const {
    std::lock_guard lock(mutex_);
    return prompts_;
}

bool PrompterStandIn::wait_for_prompts(int count, int seconds) const {
    std::unique_lock lock(mutex_);
    // Returns whether at least count prompts arrived before the timeout. PerformPrompt notifies
    // changed_ after each increment.
    return changed_.wait_for(lock, std::chrono::seconds(seconds), [&] { return prompts_ >= count; });
}

void PrompterStandIn::serve() {
    context_ = g_main_context_new();
    // Pushed as this thread's default before the connection is made, so the connection dispatches
    // its method calls on this thread's loop.
    g_main_context_push_thread_default(context_);
    loop_ = g_main_loop_new(context_, FALSE);

    // A connection of its own, served on this thread, so the program's shared connection plays no part.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // The flags make the connection authenticate as a client and register with the message bus. A
    // missing address or failed connection leaves bus null, so nothing is registered and the
    // constructor throws.
    GDBusConnection* bus = address
                               ? g_dbus_connection_new_for_address_sync(
                                     address,
                                     static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                     nullptr, nullptr, nullptr)
                               : nullptr;
    g_free(address);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*, const gchar* method,
           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
            auto* self = static_cast<PrompterStandIn*>(data);
            const gchar* callback = nullptr;
            // The first argument of every method is the callback object path, borrowed from
            // parameters.
            g_variant_get_child(parameters, 0, "&o", &callback);
            // Copied before the reply, because returning a value releases the invocation, which
            // may free the sender and parameters.
            const std::string caller = sender, path = callback;
            g_dbus_method_invocation_return_value(invocation, g_variant_new("()"));
            if (g_str_equal(method, "BeginPrompting")) {
                // Ready for the keyring's first request, as gcr's prompter says it.
                GVariantBuilder properties;
                g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
                // Sent to the caller's own callback object without waiting for a reply or
                // auto-starting a service.
                g_dbus_connection_call(connection, caller.c_str(), path.c_str(),
                                       "org.gnome.keyring.internal.Prompter.Callback", "PromptReady",
                                       g_variant_new("(sa{sv}s)", "", &properties, ""), nullptr,
                                       G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
            } else if (g_str_equal(method, "PerformPrompt")) {
                // The dialog is up; nobody answers it.
                std::lock_guard lock(self->mutex_);
                ++self->prompts_;
                self->changed_.notify_all();
            }
        },
        nullptr,
        nullptr,
        {}};
    // The same vtable and this pointer serve every call, using the interface parsed from the XML
    // above.
    const guint object = bus ? g_dbus_connection_register_object(bus, prompter_path, node->interfaces[0], &vtable, this,
                                                                 nullptr, nullptr)
                             : 0;
    g_dbus_node_info_unref(node);
    bool owned = false;
    if (object) {
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", prompter_name, 4u /* DBUS_NAME_FLAG_DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (reply) {
            guint32 result = 0;
            g_variant_get(reply, "(u)", &result);
            g_variant_unref(reply);
            owned = result == 1; // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
        }
    }
    {
        std::lock_guard lock(mutex_);
        // bus_ and ready_ change together under the mutex the constructor waits on.
        bus_ = owned ? bus : nullptr;
        ready_ = true;
        changed_.notify_all();
    }
    // The loop runs only when the name is owned. Otherwise the thread goes straight to cleanup and
    // ends, which lets the constructor join it.
    if (owned)
        g_main_loop_run(loop_);
    // Cleanup undoes setup in reverse: the object, then the connection, the loop and the context.
    if (object)
        g_dbus_connection_unregister_object(bus, object);
    if (bus) {
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
    }
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
}

} // namespace orvane::session_store::testing
