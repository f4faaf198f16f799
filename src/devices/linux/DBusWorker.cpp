#include "devices/linux/DBusWorker.h"

#include <gio/gio.h>

#include <thread>
#include <vector>

namespace linuxphone {

struct DBusWorker::Impl {
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    // Cancelled when the worker stops, so a bus that never answers cannot hold the thread.
    GCancellable* cancellable = g_cancellable_new();
    std::vector<GDBusConnection*> connections;  // worker thread only
    std::vector<std::function<void()>> atStop;  // worker thread only
    std::thread thread;
};

namespace {

struct Work {
    std::function<void()> fn;
};

gboolean runWork(gpointer data) {
    static_cast<Work*>(data)->fn();
    return G_SOURCE_REMOVE;
}
void dropWork(gpointer data) { delete static_cast<Work*>(data); }

struct PendingCall {
    std::function<void(const DBusWorker::Reply&)> done;
};

void callFinished(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingCall> pending(static_cast<PendingCall*>(data));
    GError* error = nullptr;
    GVariant* value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    DBusWorker::Reply reply;
    reply.value = value;
    if (error) {
        if (g_dbus_error_is_remote_error(error)) {
            gchar* name = g_dbus_error_get_remote_error(error);
            reply.errorName = name ? name : "";
            g_free(name);
            g_dbus_error_strip_remote_error(error);
        }
        reply.timedOut = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
        reply.error = error->message ? error->message : "unknown error";
        g_error_free(error);
    }
    pending->done(reply);
    if (value) g_variant_unref(value);
}

}  // namespace

DBusWorker::DBusWorker() : impl_(std::make_unique<Impl>()) {
    impl_->thread = std::thread([impl = impl_.get()] {
        g_main_context_push_thread_default(impl->context);
        g_main_loop_run(impl->loop);
        for (auto& cleanup : impl->atStop) cleanup();
        for (auto* c : impl->connections) {
            g_dbus_connection_close_sync(c, nullptr, nullptr);
            g_object_unref(c);
        }
        // Let cancelled calls and closed connections finish their callbacks before the context goes.
        while (g_main_context_iteration(impl->context, FALSE)) {}
        g_main_context_pop_thread_default(impl->context);
    });
}

DBusWorker::~DBusWorker() {
    g_cancellable_cancel(impl_->cancellable);
    post([impl = impl_.get()] { g_main_loop_quit(impl->loop); });
    impl_->thread.join();
    g_main_loop_unref(impl_->loop);
    g_main_context_unref(impl_->context);
    g_object_unref(impl_->cancellable);
}

void DBusWorker::post(std::function<void()> work) {
    g_main_context_invoke_full(impl_->context, G_PRIORITY_DEFAULT, runWork, new Work{std::move(work)}, dropWork);
}

void DBusWorker::postAfter(std::chrono::milliseconds delay, std::function<void()> work) {
    GSource* source = g_timeout_source_new(static_cast<guint>(delay.count()));
    g_source_set_callback(source, runWork, new Work{std::move(work)}, dropWork);
    g_source_attach(source, impl_->context);
    g_source_unref(source);
}

void DBusWorker::atStop(std::function<void()> cleanup) { impl_->atStop.push_back(std::move(cleanup)); }

GDBusConnection* DBusWorker::connect(Bus bus, const std::string& address, std::string& errorText) {
    GError* error = nullptr;
    gchar* resolved =
        address.empty() ? g_dbus_address_get_for_bus_sync(bus == Bus::Session ? G_BUS_TYPE_SESSION : G_BUS_TYPE_SYSTEM,
                                                          impl_->cancellable, &error)
                        : g_strdup(address.c_str());
    GDBusConnection* connection = nullptr;
    if (resolved) {
        const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        connection = g_dbus_connection_new_for_address_sync(resolved, flags, nullptr, impl_->cancellable, &error);
        g_free(resolved);
    }
    if (!connection) {
        errorText = error && error->message ? error->message : "no bus address";
        if (error) g_error_free(error);
        return nullptr;
    }
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    impl_->connections.push_back(connection);
    return connection;
}

void DBusWorker::call(GDBusConnection* connection, const char* destination, const std::string& path,
                      const char* interface, const char* method, GVariant* parameters, const char* replyType,
                      std::chrono::milliseconds timeout, std::function<void(const Reply&)> done, bool autoStart) {
    g_dbus_connection_call(connection, destination, path.c_str(), interface, method, parameters,
                           replyType ? G_VARIANT_TYPE(replyType) : nullptr,
                           autoStart ? G_DBUS_CALL_FLAGS_NONE : G_DBUS_CALL_FLAGS_NO_AUTO_START,
                           static_cast<gint>(timeout.count()), impl_->cancellable, callFinished,
                           new PendingCall{std::move(done)});
}

bool validDBusString(const std::string& text) {
    return text.find('\0') == std::string::npos &&
           g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace linuxphone
