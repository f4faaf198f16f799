/*
 * Keeps a GeoClue client running and turns the locations it announces into fixes. A name watch
 * drives it: when the service appears, the code gets a client object, subscribes to its signal,
 * applies the settings one by one and starts it; each LocationUpdated signal then leads to a
 * property read and possibly a fix. generation_ ties replies to the service instance they were
 * asked from, and inOutage_ limits the log to one line until GeoClue works again. Everything but
 * the conversion helpers runs on the worker thread.
 */
#include "devices/linux/GeoClueClient.h"

#include <gio/gio.h>

#include <cfloat>
#include <cmath>

namespace linuxphone {
namespace {

constexpr const char* kService = "org.freedesktop.GeoClue2";
constexpr const char* kManagerPath = "/org/freedesktop/GeoClue2/Manager";
constexpr const char* kManagerInterface = "org.freedesktop.GeoClue2.Manager";
constexpr const char* kClientInterface = "org.freedesktop.GeoClue2.Client";
constexpr const char* kLocationInterface = "org.freedesktop.GeoClue2.Location";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr std::uint32_t kAccuracyExact = 8;  // GCLUE_ACCURACY_LEVEL_EXACT

bool finite(double v) { return std::isfinite(v); }

// Gives NaN when the key is missing or its value is not a double, so the range checks in
// fixFromGeoClue() handle both cases.
double lookupDouble(GVariant* dictionary, const char* key) {
    double value = NAN;
    if (!g_variant_lookup(dictionary, key, "d", &value)) return NAN;
    return value;
}

}  // namespace

std::optional<device::LocationFix> fixFromGeoClue(const GeoClueLocation& l) {
    // The finite checks are needed beside the ranges, because a comparison with NaN is false and
    // would let it through.
    if (!finite(l.latitude) || !finite(l.longitude) || std::fabs(l.latitude) > 90 || std::fabs(l.longitude) > 180) {
        return std::nullopt;
    }
    device::LocationFix fix;
    fix.latitude = l.latitude;
    fix.longitude = l.longitude;
    // -DBL_MAX is itself a finite number, so it needs its own test. A real height below sea level
    // such as -12.5 passes unchanged.
    fix.altitude = finite(l.altitude) && l.altitude > -DBL_MAX ? l.altitude : 0;
    fix.horizontalAccuracy = finite(l.accuracy) && l.accuracy >= 0 ? l.accuracy : -1;
    fix.verticalAccuracy = -1;
    // Zero is kept as a valid speed of someone standing still; only negative or non-finite values
    // become -1.
    fix.speed = finite(l.speed) && l.speed >= 0 ? l.speed : -1;
    return fix;
}

GeoClueClient::GeoClueClient(Options options, FixSink onFix, LogSink log)
    : options_(std::move(options)), onFix_(std::move(onFix)), log_(std::move(log)) {
    worker_.post([this] {
        std::string error;
        connection_ = worker_.connect(Bus::System, options_.busAddress, error);
        if (!connection_) return outage("cannot be reached, there is no system bus (" + error + ")");
        // Started on demand when it is not running; watched so a restarted service gets a new client.
        watch_ = g_bus_watch_name_on_connection(
            connection_, kService, G_BUS_NAME_WATCHER_FLAGS_AUTO_START,
            [](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
                static_cast<GeoClueClient*>(self)->serviceAppeared();
            },
            [](GDBusConnection*, const gchar*, gpointer self) { static_cast<GeoClueClient*>(self)->serviceVanished(); },
            this, nullptr);
        // The watch and the subscription both carry a raw pointer to this object, so they have to
        // be removed before it is gone. The ids are read when this runs, so it drops the
        // subscription that is current then.
        worker_.atStop([this] {
            if (subscription_) g_dbus_connection_signal_unsubscribe(connection_, subscription_);
            if (watch_) g_bus_unwatch_name(watch_);
        });
    });
}

GeoClueClient::~GeoClueClient() = default;

// Logs the first problem only. A successful Start or a location that could be read clears the
// flag.
void GeoClueClient::outage(const std::string& why) {
    if (inOutage_) return;
    inOutage_ = true;
    log_("GeoClue " + why + "; location fixes resume when it answers again.");
}

void GeoClueClient::serviceVanished() {
    // Replies still under way now carry an older number and are dropped by their handlers.
    ++generation_;
    if (subscription_) g_dbus_connection_signal_unsubscribe(connection_, subscription_);
    // Zero marks "no subscription", so neither setUp() nor the stop handler unsubscribes the same
    // id twice.
    subscription_ = 0;
    outage("is not running");
}

void GeoClueClient::serviceAppeared() {
    // Each appearance gets its own number. If the service appears as 1, goes away as 2 and returns
    // as 3, a late GetClient answer from the first run compares 1 with 3 and is ignored.
    const int generation = ++generation_;
    worker_.call(connection_, kService, kManagerPath, kManagerInterface, "GetClient", nullptr, "(o)",
                 options_.callTimeout, [this, generation](const DBusWorker::Reply& reply) {
                     if (generation != generation_) return;
                     if (!reply.error.empty())
                         return outage(reply.timedOut ? "did not answer" : "refused a client (" + reply.error + ")");
                     const gchar* client = nullptr;
                     g_variant_get(reply.value, "(&o)", &client);
                     setUp(client);
                 });
}

// Subscribes before configure() starts the client, so a location announced straight after Start is
// not missed. An earlier subscription is dropped first, or signals would be handled twice.
void GeoClueClient::setUp(const std::string& client) {
    if (subscription_) g_dbus_connection_signal_unsubscribe(connection_, subscription_);
    subscription_ = g_dbus_connection_signal_subscribe(
        connection_, kService, kClientInterface, "LocationUpdated", client.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
           gpointer self) {
            // g_variant_get() requires a matching type, so a signal with other contents is ignored
            // here. The first path in it, the previous location, is skipped below.
            if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oo)"))) return;
            const gchar* newLocation = nullptr;
            g_variant_get(parameters, "(&o&o)", nullptr, &newLocation);
            static_cast<GeoClueClient*>(self)->readLocation(newLocation);
        },
        this, nullptr);
    configure(client, generation_, 0);
}

// Sends the call for one step, and its reply starts the next: 0 to 2 set properties, 3 starts the
// client. The order matters because Start should find the settings in place. A failure ends the
// chain, which begins again only when serviceAppeared() runs.
void GeoClueClient::configure(const std::string& client, int generation, int step) {
    if (generation != generation_) return;
    // The client's settings one after the other, then Start.
    const char* interface = kProperties;
    const char* method = "Set";
    // Stays null for Start, which takes no arguments.
    GVariant* parameters = nullptr;
    switch (step) {
        case 0:
            parameters =
                g_variant_new("(ssv)", kClientInterface, "DesktopId", g_variant_new_string(options_.desktopId.c_str()));
            break;
        case 1:
            parameters = g_variant_new("(ssv)", kClientInterface, "RequestedAccuracyLevel",
                                       g_variant_new_uint32(kAccuracyExact));
            break;
        case 2:
            parameters = g_variant_new("(ssv)", kClientInterface, "DistanceThreshold", g_variant_new_uint32(0));
            break;
        case 3:
            interface = kClientInterface;
            method = "Start";
            break;
        default: return;
    }
    worker_.call(connection_, kService, client, interface, method, parameters, "()", options_.callTimeout,
                 [this, client, generation, step](const DBusWorker::Reply& reply) {
                     if (generation != generation_) return;
                     if (!reply.error.empty()) {
                         return outage(reply.timedOut
                                           ? "did not answer"
                                           : std::string(step == 3 ? "did not start" : "refused the settings") + " (" +
                                                 reply.error + ")");
                     }
                     if (step == 3)
                         inOutage_ = false;
                     else
                         configure(client, generation, step + 1);
                 });
}

// Fetches the properties of one announced location with a single call. The signal carries only the
// object's path, so the values need this extra round trip.
void GeoClueClient::readLocation(const std::string& path) {
    const int generation = generation_;
    worker_.call(connection_, kService, path, kProperties, "GetAll", g_variant_new("(s)", kLocationInterface),
                 "(a{sv})", options_.callTimeout, [this, generation](const DBusWorker::Reply& reply) {
                     if (generation != generation_) return;
                     if (!reply.error.empty())
                         return outage(reply.timedOut ? "did not answer" : "lost a location (" + reply.error + ")");
                     // The child is a new reference, released once the doubles have been copied
                     // out.
                     GVariant* properties = g_variant_get_child_value(reply.value, 0);
                     const GeoClueLocation location{
                         lookupDouble(properties, "Latitude"), lookupDouble(properties, "Longitude"),
                         lookupDouble(properties, "Accuracy"), lookupDouble(properties, "Altitude"),
                         lookupDouble(properties, "Speed")};
                     g_variant_unref(properties);
                     // The service has answered, so the outage is over even if this location turns
                     // out to be unusable.
                     inOutage_ = false;
                     if (auto fix = fixFromGeoClue(location)) return onFix_(*fix);
                     // Never reset, so this line appears once in the object's lifetime.
                     if (!badLocationLogged_)
                         log_("GeoClue sent a location without a valid position; skipping such locations.");
                     badLocationLogged_ = true;
                 });
}

}  // namespace linuxphone
