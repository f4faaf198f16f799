#include "devices/linux/ModemManager.h"

#include <gio/gio.h>

#include <optional>

namespace linuxphone {
namespace {

constexpr const char* kService = "org.freedesktop.ModemManager1";
constexpr const char* kRoot = "/org/freedesktop/ModemManager1";
const std::string kModemInterface = "org.freedesktop.ModemManager1.Modem";
const std::string kMessagingInterface = kModemInterface + ".Messaging";
const std::string kVoiceInterface = kModemInterface + ".Voice";
constexpr const char* kSmsInterface = "org.freedesktop.ModemManager1.Sms";
constexpr const char* kCallInterface = "org.freedesktop.ModemManager1.Call";
constexpr int kModemStateEnabled = 6;       // MM_MODEM_STATE_ENABLED; searching, registered, connected follow
constexpr std::uint32_t kSmsStateSent = 5;  // MM_SMS_STATE_SENT
constexpr std::chrono::milliseconds kQuickCall{5000};

std::optional<std::int64_t> integer(GVariant* v) {
    if (!v) return std::nullopt;
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_INT32)) return g_variant_get_int32(v);
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) return g_variant_get_uint32(v);
    return std::nullopt;
}

// {"number": <number>, "text": <text>} (text left out when empty).
GVariant* properties(const std::string& number, const std::string* text) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&b, "{sv}", "number", g_variant_new_string(number.c_str()));
    if (text) g_variant_builder_add(&b, "{sv}", "text", g_variant_new_string(text->c_str()));
    return g_variant_new("(a{sv})", &b);
}

std::string why(const DBusWorker::Reply& r) { return r.timedOut ? "ModemManager did not answer in time" : r.error; }

}  // namespace

struct SendJob {
    std::vector<std::string> recipients;
    std::string body;
    std::size_t next = 0;
    bool allSent = true;
    std::function<void(int)> done;
};

ModemManager::ModemManager(Options options, LogSink log) : options_(std::move(options)), log_(std::move(log)) {
    worker_.post([this] { probe(); });
}
ModemManager::~ModemManager() = default;

GDBusConnection* ModemManager::connection(std::string& error) {
    if (connection_ && g_dbus_connection_is_closed(connection_)) connection_ = nullptr;  // the worker still owns it
    if (!connection_) connection_ = worker_.connect(Bus::System, options_.busAddress, error);
    return connection_;
}

void ModemManager::probe() {
    auto finish = [this](const std::string& problem) {
        messaging_ = !messagingModem_.empty();
        voice_ = !voiceModem_.empty();
        if (!problem.empty() && !absentLogged_) log_(problem + "; text messages and calls use the desktop's way.");
        absentLogged_ = !problem.empty();
        ++probes_;
        worker_.postAfter(options_.probeInterval, [this] { probe(); });
    };
    std::string error;
    GDBusConnection* c = connection(error);
    if (!c) {
        messagingModem_.clear();
        voiceModem_.clear();
        return finish("ModemManager cannot be reached: no system bus (" + error + ")");
    }
    worker_.call(c, kService, kRoot, "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", nullptr,
                 "(a{oa{sa{sv}}})", kQuickCall, [this, finish](const DBusWorker::Reply& reply) {
                     messagingModem_.clear();
                     voiceModem_.clear();
                     if (!reply.error.empty()) return finish("ModemManager is not running (" + why(reply) + ")");
                     GVariantIter* objects = nullptr;
                     g_variant_get(reply.value, "(a{oa{sa{sv}}})", &objects);
                     const gchar* path = nullptr;
                     GVariant* interfaces = nullptr;
                     while (g_variant_iter_loop(objects, "{&o@a{sa{sv}}}", &path, &interfaces)) {
                         GVariant* modem =
                             g_variant_lookup_value(interfaces, kModemInterface.c_str(), G_VARIANT_TYPE("a{sv}"));
                         if (!modem) continue;
                         GVariant* state = g_variant_lookup_value(modem, "State", nullptr);
                         const bool enabled = integer(state).value_or(0) >= kModemStateEnabled;
                         if (state) g_variant_unref(state);
                         g_variant_unref(modem);
                         if (!enabled) continue;
                         auto has = [&](const std::string& name) {
                             GVariant* v = g_variant_lookup_value(interfaces, name.c_str(), G_VARIANT_TYPE("a{sv}"));
                             if (v) g_variant_unref(v);
                             return v != nullptr;
                         };
                         if (messagingModem_.empty() && has(kMessagingInterface)) messagingModem_ = path;
                         if (voiceModem_.empty() && has(kVoiceInterface)) voiceModem_ = path;
                     }
                     g_variant_iter_free(objects);
                     finish(messagingModem_.empty() && voiceModem_.empty() ? "No enabled modem" : "");
                 });
}

void ModemManager::sendText(std::vector<std::string> recipients, std::string body, std::function<void(int)> done) {
    auto job = std::make_shared<SendJob>(SendJob{std::move(recipients), std::move(body), 0, true, std::move(done)});
    worker_.post([this, job] {
        std::string error;
        if (messagingModem_.empty() || !connection(error)) {
            log_("Cannot send the text message: no modem that sends text messages.");
            return job->done(kFailed);
        }
        if (job->recipients.empty() || !validDBusString(job->body)) {
            log_("Cannot send the text message: " +
                 std::string(job->recipients.empty() ? "no recipient" : "the text is not valid UTF-8") + ".");
            return job->done(kFailed);
        }
        sendOne(job);
    });
}

void ModemManager::sendOne(const std::shared_ptr<SendJob>& job) {
    if (job->next == job->recipients.size()) return job->done(job->allSent ? kSent : kFailed);
    const std::string number = job->recipients[job->next++];
    auto failed = [this, job, number](const std::string& reason) {
        log_("The text message to " + number + " was not sent: " + reason + ".");
        job->allSent = false;
        sendOne(job);
    };
    std::string error;
    GDBusConnection* c = connection(error);
    if (!c) return failed("no system bus (" + error + ")");
    if (number.empty() || !validDBusString(number)) return failed("the number is not a valid string");
    worker_.call(c, kService, messagingModem_, kMessagingInterface.c_str(), "Create", properties(number, &job->body),
                 "(o)", options_.createTimeout, [this, c, job, failed](const DBusWorker::Reply& created) {
                     if (!created.error.empty()) return failed(why(created));
                     const gchar* sms = nullptr;
                     g_variant_get(created.value, "(&o)", &sms);
                     const std::string smsPath = sms;
                     worker_.call(c, kService, smsPath, kSmsInterface, "Send", nullptr, "()", options_.sendTimeout,
                                  [this, c, job, failed, smsPath](const DBusWorker::Reply& sent) {
                                      if (!sent.error.empty()) return failed(why(sent));
                                      // Send returning is not enough: the message's own state must say it went out.
                                      worker_.call(c, kService, smsPath, "org.freedesktop.DBus.Properties", "Get",
                                                   g_variant_new("(ss)", kSmsInterface, "State"), "(v)", kQuickCall,
                                                   [this, job, failed](const DBusWorker::Reply& state) {
                                                       if (!state.error.empty())
                                                           return failed("its state is unknown (" + why(state) + ")");
                                                       GVariant* v = nullptr;
                                                       g_variant_get(state.value, "(v)", &v);
                                                       const auto value = integer(v);
                                                       if (v) g_variant_unref(v);
                                                       if (value != std::optional<std::int64_t>(kSmsStateSent)) {
                                                           return failed("ModemManager reports its state as " +
                                                                         (value ? std::to_string(*value)
                                                                                : std::string("unknown")));
                                                       }
                                                       sendOne(job);
                                                   });
                                  });
                 });
}

void ModemManager::dial(std::string number, std::function<void(bool)> done) {
    worker_.post([this, number = std::move(number), done = std::move(done)] {
        auto failed = [this, number, done](const std::string& reason) {
            log_("The call to " + number + " was not placed: " + reason + ".");
            done(false);
        };
        std::string error;
        GDBusConnection* c = voiceModem_.empty() ? nullptr : connection(error);
        if (!c) return failed("no modem with voice calls");
        if (number.empty() || !validDBusString(number)) return failed("the number is not a valid string");
        worker_.call(c, kService, voiceModem_, kVoiceInterface.c_str(), "CreateCall", properties(number, nullptr),
                     "(o)", options_.createTimeout, [this, c, done, failed](const DBusWorker::Reply& created) {
                         if (!created.error.empty()) return failed(why(created));
                         const gchar* call = nullptr;
                         g_variant_get(created.value, "(&o)", &call);
                         worker_.call(c, kService, call, kCallInterface, "Start", nullptr, "()", options_.createTimeout,
                                      [done, failed](const DBusWorker::Reply& started) {
                                          if (!started.error.empty()) return failed(why(started));
                                          done(true);
                                      });
                     });
    });
}

}  // namespace linuxphone
