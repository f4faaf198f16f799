#include "devices/linux/Presence.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace linuxphone {

bool busNameHasOwner(Bus bus, const std::string& address, const std::string& name, std::chrono::milliseconds timeout) {
    GError* error = nullptr;
    gchar* resolved = address.empty()
                          ? g_dbus_address_get_for_bus_sync(
                                bus == Bus::Session ? G_BUS_TYPE_SESSION : G_BUS_TYPE_SYSTEM, nullptr, &error)
                          : g_strdup(address.c_str());
    if (!resolved) {
        g_clear_error(&error);
        return false;
    }
    const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(resolved, flags, nullptr, nullptr, &error);
    g_free(resolved);
    bool owned = false;
    if (connection) {
        GVariant* reply = g_dbus_connection_call_sync(
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
            static_cast<gint>(timeout.count()), nullptr, &error);
        if (reply) {
            gboolean value = FALSE;
            g_variant_get(reply, "(b)", &value);
            owned = value;
            g_variant_unref(reply);
        }
        g_dbus_connection_close_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
    g_clear_error(&error);
    return owned;
}

bool tcpListening(const std::string& host, const std::string& port, std::chrono::milliseconds timeout) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return false;
    bool listening = false;
    for (addrinfo* a = found; a && !listening; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            listening = true;
        } else if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int soError = 0;
            socklen_t len = sizeof soError;
            listening = ::poll(&p, 1, static_cast<int>(timeout.count())) == 1 &&
                        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0;
        }
        ::close(fd);
    }
    freeaddrinfo(found);
    return listening;
}

bool hasTelHandler() {
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme("tel");
    if (!handler) return false;
    g_object_unref(handler);
    return true;
}

}  // namespace linuxphone
