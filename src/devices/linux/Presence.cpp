#include "devices/linux/Presence.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace linuxphone {

Presence busNamePresence(Bus bus, const std::string& address, const std::string& name, bool orStartable,
                         GCancellable* cancel) {
    GError* error = nullptr;
    gchar* resolved = address.empty()
                          ? g_dbus_address_get_for_bus_sync(
                                bus == Bus::Session ? G_BUS_TYPE_SESSION : G_BUS_TYPE_SYSTEM, cancel, &error)
                          : g_strdup(address.c_str());
    GDBusConnection* connection = nullptr;
    if (resolved) {
        const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        connection = g_dbus_connection_new_for_address_sync(resolved, flags, nullptr, cancel, &error);
        g_free(resolved);
    }
    // The bus's own methods; the time limit is the caller's, through `cancel`.
    auto ask = [&](const char* method, GVariant* parameters, const char* replyType) -> GVariant* {
        return g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", method, parameters, G_VARIANT_TYPE(replyType),
                                           G_DBUS_CALL_FLAGS_NONE, -1, cancel, &error);
    };
    Presence answer = Presence::Absent;
    if (connection) {
        if (GVariant* owned = ask("NameHasOwner", g_variant_new("(s)", name.c_str()), "(b)")) {
            gboolean value = FALSE;
            g_variant_get(owned, "(b)", &value);
            g_variant_unref(owned);
            if (value) {
                answer = Presence::Present;
            } else if (orStartable) {
                if (GVariant* names = ask("ListActivatableNames", nullptr, "(as)")) {
                    GVariantIter* iter = nullptr;
                    g_variant_get(names, "(as)", &iter);
                    const gchar* each = nullptr;
                    while (g_variant_iter_loop(iter, "&s", &each))
                        if (name == each) answer = Presence::Present;
                    g_variant_iter_free(iter);
                    g_variant_unref(names);
                }
            }
        }
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
    if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) answer = Presence::Unknown;
    g_clear_error(&error);
    return answer;
}

bool tcpListening(const std::string& host, const std::string& port, std::chrono::milliseconds timeout,
                  const std::function<bool()>& stopped) {
    constexpr std::chrono::milliseconds kSlice{20};
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return false;
    bool listening = false;
    for (addrinfo* a = found; a && !listening; a = a->ai_next) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            listening = true;
        } else if (errno == EINPROGRESS) {
            // Waited for in slices, so that a stop request is seen while a host that drops the packets
            // keeps the connection pending.
            for (;;) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0 || (stopped && stopped())) break;
                pollfd p{fd, POLLOUT, 0};
                const int ready = ::poll(&p, 1, static_cast<int>(std::min(left, kSlice).count()));
                if (ready < 0 && errno != EINTR) break;
                if (ready != 1) continue;
                int soError = 0;
                socklen_t len = sizeof soError;
                listening = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0;
                break;
            }
        }
        ::close(fd);
    }
    freeaddrinfo(found);
    return listening;
}

std::vector<Presence> askAtOnce(const std::vector<PresenceQuestion>& questions, std::chrono::milliseconds timeout) {
    // Shared with the askers: a question that ignores its cancellable (GLib's autolaunch of a session bus
    // waits for dbus-launch, seconds on a desktop without a bus) finishes on its own thread after the answer
    // has gone back, and must find everything it touches still there.
    struct Answers {
        std::mutex mutex;
        std::condition_variable done;
        std::size_t open = 0;
        std::vector<Presence> values;
        bool closed = false;  // no answer lands after the caller has taken them
    };
    auto answers = std::make_shared<Answers>();
    answers->open = questions.size();
    answers->values.assign(questions.size(), Presence::Unknown);
    std::vector<GCancellable*> cancels;
    for (std::size_t i = 0; i < questions.size(); ++i) {
        GCancellable* cancel = cancels.emplace_back(g_cancellable_new());
        g_object_ref(cancel);  // the asker's own reference
        std::thread([answers, question = questions[i], i, cancel] {
            const Presence answer = question(cancel);
            {
                std::lock_guard lock(answers->mutex);
                if (!answers->closed) answers->values[i] = answer;
                --answers->open;
            }
            answers->done.notify_all();
            g_object_unref(cancel);
        }).detach();
    }
    std::vector<Presence> values;
    {
        std::unique_lock lock(answers->mutex);
        answers->done.wait_for(lock, timeout, [&] { return answers->open == 0; });
        answers->closed = true;
        values = answers->values;
    }
    for (GCancellable* cancel : cancels) {
        g_cancellable_cancel(cancel);  // the questions that heed it stop now
        g_object_unref(cancel);
    }
    return values;
}

bool hasTelHandler() {
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme("tel");
    if (!handler) return false;
    g_object_unref(handler);
    return true;
}

}  // namespace linuxphone
