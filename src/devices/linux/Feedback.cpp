#include "devices/linux/Feedback.h"

#include <gio/gio.h>

namespace linuxphone {

Feedback::Feedback(Options options, LogSink log) : options_(std::move(options)), log_(std::move(log)) {}
Feedback::~Feedback() = default;

void Feedback::vibrate(std::function<void(bool)> done) {
    worker_.post([this, done = std::move(done)] {
        auto fail = [this, &done](const std::string& why) {
            if (!failing_) log_("No vibration: feedbackd " + why + ".");
            failing_ = true;
            if (done) done(false);
        };
        if (connection_ && g_dbus_connection_is_closed(connection_)) connection_ = nullptr;  // the worker still owns it
        if (!connection_) {
            std::string error;
            connection_ = worker_.connect(Bus::Session, options_.busAddress, error);
            if (!connection_) return fail("cannot be reached, the session bus is not there (" + error + ")");
        }
        GVariantBuilder hints;
        g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&hints, "{sv}", "profile", g_variant_new_string("quiet"));  // vibration, no sound
        GVariant* args = g_variant_new("(ssa{sv}i)", options_.appId.c_str(), options_.event.c_str(), &hints, -1);
        worker_.call(connection_, "org.sigxcpu.Feedback", "/org/sigxcpu/Feedback", "org.sigxcpu.Feedback",
                     "TriggerFeedback", args, "(u)", options_.timeout, [this, done](const DBusWorker::Reply& reply) {
                         if (!reply.error.empty()) {
                             if (!failing_) {
                                 log_("No vibration: feedbackd " +
                                      std::string(reply.timedOut ? "did not answer" : "refused (" + reply.error + ")") +
                                      ".");
                             }
                             failing_ = true;
                             if (done) done(false);
                             return;
                         }
                         failing_ = false;
                         if (done) done(true);
                     });
    });
}

}  // namespace linuxphone
