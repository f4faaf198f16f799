// Vibration through feedbackd, and text messages and calls through ModemManager, each on a private bus
// with a python-dbusmock stand-in: answers, errors, silence and absence.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <future>
#include <thread>

#include "devices/linux/DBusPeers.h"
#include "devices/linux/Feedback.h"
#include "devices/linux/ModemManager.h"
#include "devices/linux/PhoneServices.h"
#include "devices/linux/Presence.h"
#include "devices/sim/SimDevice.h"

namespace {

using namespace std::chrono_literals;
using linuxphone::Feedback;
using linuxphone::ModemManager;
using peers::Lines;

// SetUp skips the test body too when a program is missing, so the bodies start buses without
// checking again. The scratch folder is a member, so it outlives the buses and mocks that are
// locals of a test body.
class DBusServices : public ::testing::Test {
protected:
    void SetUp() override {
        if (!peers::haveDBusMock())
            GTEST_SKIP() << "dbus-daemon, gdbus or python3-dbusmock is missing (scripts/setup-debian.sh installs them)";
    }
    peers::ScratchFolder dir;
};

// Bounds the wait for a callback: one that never comes gives nullopt and a failed comparison, not
// a hung test. get() uses the future up, so it can be asked again only after a nullopt.
template <typename T>
std::optional<T> within(std::future<T>& f, std::chrono::milliseconds d) {
    if (f.wait_for(d) != std::future_status::ready) return std::nullopt;
    return f.get();
}

TEST_F(DBusServices, VibrationReachesFeedbackdWithTheAppsIdAndEvent) {
    // Bus, mock, then client: the locals are destroyed in reverse, so the client stops while its
    // service and bus are still there.
    peers::PrivateBus session(dir, "session");
    peers::MockService feedbackd(dir, session, "feedbackd", "{}", false);
    // Without this wait the client could ask before the mock owns its name, and a late start would
    // look like an absent service.
    ASSERT_TRUE(session.waitForName("org.sigxcpu.Feedback"));
    Lines log;
    Feedback feedback({session.address()}, log.sink());
    std::promise<bool> delivered;
    auto result = delivered.get_future();
    feedback.vibrate([&](bool ok) { delivered.set_value(ok); });
    // The optional tells three outcomes apart: delivered, refused (false) and no callback within 5
    // s (nullopt).
    EXPECT_EQ(within(result, 5s), std::optional(true));
    // The event capped at the quiet profile: feedbackd vibrates and plays none of its theme's sounds.
    EXPECT_NE(feedbackd.calls().find(
                  "TriggerFeedback \"app.trelvo.Trelvo\" \"message-new-instant\" {\"profile\": \"quiet\"} -1"),
              std::string::npos)
        << feedbackd.calls();
    EXPECT_TRUE(log.all().empty());
}

// Takes Feedback through each way of failing. In all three the callback must still come, with
// false, and the log must stay at one line.
TEST_F(DBusServices, FeedbackdAbsentFailingOrSilentMeansNoVibrationAndOneLogLine) {
    struct Case {
        const char* name;
        const char* answer;  // null: no feedbackd at all
    };
    for (const Case c : {Case{"absent", nullptr}, Case{"error", "error"}, Case{"no answer", "hang"}}) {
        SCOPED_TRACE(c.name);
        // The cases share one scratch folder, so each bus gets a name of its own: session-none,
        // session-error, session-hang.
        peers::PrivateBus session(dir, std::string("session-") + (c.answer ? c.answer : "none"));
        std::unique_ptr<peers::MockService> feedbackd;
        if (c.answer) {
            feedbackd = std::make_unique<peers::MockService>(dir, session, "feedbackd",
                                                             std::string("{\"answer\": \"") + c.answer + "\"}", false);
            ASSERT_TRUE(session.waitForName("org.sigxcpu.Feedback"));
        }
        Lines log;
        Feedback::Options options{session.address()};
        // Short enough that the hanging mock is given up long before the 5 s wait below ends.
        options.timeout = 300ms;
        Feedback feedback(options, log.sink());
        // Three tries on one Feedback object: a single try could not show that repeated failures
        // are logged once.
        for (int i = 0; i < 3; ++i) {
            std::promise<bool> delivered;
            auto result = delivered.get_future();
            feedback.vibrate([&](bool ok) { delivered.set_value(ok); });
            // It must be false and not nullopt: a service that hangs still has to lead to a
            // callback.
            EXPECT_EQ(within(result, 5s), std::optional(false));
        }
        auto lines = log.all();
        // An ASSERT, since lines[0] is read next and would be out of bounds in an empty log.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("No vibration"), std::string::npos) << lines[0];
    }
}

// The composer's result for one send, with the mock in a given mood.
struct SendCase {
    // The name does more than label the case: the test compares it with "no answer", and the suite
    // builds the test's name from it. Renaming a case can change which checks run.
    const char* name;
    const char* parameters;
    int result;
};

// Takes SetUp and the scratch folder from DBusServices. WithParamInterface adds GetParam() to a
// fixture that is not itself a parameterized one.
class TextMessages : public DBusServices, public ::testing::WithParamInterface<SendCase> {};

TEST_P(TextMessages, ResultFollowsWhatModemManagerReports) {
    peers::PrivateBus system(dir, "system");
    // The last argument is true for the mocks on a system bus and false for those on a session
    // bus; keep the two in step.
    peers::MockService mm(dir, system, "modemmanager", GetParam().parameters, true);
    ASSERT_TRUE(system.waitForName("org.freedesktop.ModemManager1"));
    Lines log;
    ModemManager::Options options{system.address()};
    // A send that is never confirmed or never answered ends by these limits, so they must stay
    // well below the 10 s wait for the result.
    options.sendTimeout = options.createTimeout = 1000ms;
    options.probeInterval = 100ms;
    ModemManager modems(options, log.sink());
    // The modem is found by a probe, some time after construction. A send before that would fail
    // for want of a modem, whatever the mock's mood.
    ASSERT_TRUE(peers::waitFor([&] { return modems.canSendText(); }, 5000ms));
    std::promise<int> finished;
    auto result = finished.get_future();
    // Quotes, a semicolon and an ampersand would show up changed if the text passed through a
    // shell or were quoted again on the way; the check below looks for it unchanged.
    const std::string body = "I failed the test. Please call me; don't let me drive \"home\" & wait.";
    // One result covers both recipients. set_value throws when called twice, so the callback must
    // not come once per message.
    modems.sendText({"+41 79 555 01 02", "0795550103; rm -rf /"}, body, [&](int r) { finished.set_value(r); });
    EXPECT_EQ(within(result, 10s), std::optional(GetParam().result));
    // One message per recipient, each recipient one string, the text as given.
    const auto calls = mm.calls();
    EXPECT_NE(calls.find("Create {\"number\": \"+41 79 555 01 02\", \"text\": \"" + body + "\"}"), std::string::npos)
        << calls;
    // A mock that hangs answers nothing more; the others get the second message too.
    if (std::string(GetParam().name) != "no answer") {
        EXPECT_NE(calls.find("Create {\"number\": \"0795550103; rm -rf /\", \"text\""), std::string::npos) << calls;
    }
    // A failure must leave something in the log; for a successful send the log is not checked.
    if (GetParam().result == ModemManager::kFailed) {
        EXPECT_FALSE(log.all().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Mock, TextMessages,
                         ::testing::Values(SendCase{"sent", R"({"send": "sent"})", ModemManager::kSent},
                                           SendCase{"error", R"({"send": "error"})", ModemManager::kFailed},
                                           SendCase{"never reported sent", R"({"send": "stuck"})",
                                                    ModemManager::kFailed},
                                           SendCase{"no answer", R"({"send": "hang"})", ModemManager::kFailed}),
                         [](const auto& param) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter's name, so "never reported sent" becomes
                             // never_reported_sent. Names that end up equal would clash.
                             std::string name = param.param.name;
                             for (auto& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Three ways to have no usable modem, all with the same outcome: neither texts nor calls are
// offered, one line is logged, and a send that is tried anyway reports failure.
TEST_F(DBusServices, NoModemOrNoModemManagerCannotSend) {
    struct Case {
        const char* name;
        const char* parameters;  // null: no ModemManager at all
    };
    for (const Case c : {Case{"no ModemManager", nullptr}, Case{"no modem", R"({"modem": false})"},
                         Case{"modem disabled", R"({"state": 3})"}}) {
        SCOPED_TRACE(c.name);
        // The case names hold spaces, so a hash of the name gives each bus a plain and distinct
        // name in the shared folder.
        peers::PrivateBus system(dir, std::string("system-") + std::to_string(std::hash<std::string>{}(c.name)));
        std::unique_ptr<peers::MockService> mm;
        if (c.parameters) {
            mm = std::make_unique<peers::MockService>(dir, system, "modemmanager", c.parameters, true);
            ASSERT_TRUE(system.waitForName("org.freedesktop.ModemManager1"));
        }
        Lines log;
        ModemManager::Options options{system.address()};
        options.probeInterval = 50ms;
        ModemManager modems(options, log.sink());
        // Waiting for three probes gives repeated log lines a chance to appear and makes the two
        // "cannot" answers rest on real looks, not on the state before the first one.
        ASSERT_TRUE(peers::waitFor([&] { return modems.probes() >= 3; }, 5000ms));
        EXPECT_FALSE(modems.canSendText());
        EXPECT_FALSE(modems.canCall());
        EXPECT_EQ(log.all().size(), 1u) << "one line, however many looks";
        std::promise<int> finished;
        auto result = finished.get_future();
        // canSendText() is only advice: a caller that sends anyway must still get its callback,
        // with kFailed.
        modems.sendText({"123"}, "text", [&](int r) { finished.set_value(r); });
        EXPECT_EQ(within(result, 5s), std::optional(ModemManager::kFailed));
    }
}

TEST_F(DBusServices, CallsGoThroughTheVoiceInterface) {
    peers::PrivateBus system(dir, "system");
    peers::MockService mm(dir, system, "modemmanager", "{}", true);
    ASSERT_TRUE(system.waitForName("org.freedesktop.ModemManager1"));
    Lines log;
    ModemManager::Options options{system.address()};
    options.probeInterval = 100ms;
    ModemManager modems(options, log.sink());
    // Dialling waits for canCall(), which is asked separately from canSendText().
    ASSERT_TRUE(peers::waitFor([&] { return modems.canCall(); }, 5000ms));
    std::promise<bool> started;
    auto result = started.get_future();
    modems.dial("+41795550102", [&](bool ok) { started.set_value(ok); });
    EXPECT_EQ(within(result, 5s), std::optional(true));
    // Read only after the result has come, when the mock has had both requests. Creating a call
    // and starting it are separate steps, and a call that is created but not started would not
    // ring.
    const auto calls = mm.calls();
    EXPECT_NE(calls.find("CreateCall {\"number\": \"+41795550102\"}"), std::string::npos) << calls;
    EXPECT_NE(calls.find("Start"), std::string::npos) << calls;
}

}  // namespace

namespace {

// Separates the answers for a name on the bus, a name missing from a working bus, and a bus that
// is not there. The last is Absent and not Unknown, because a failed connection is an answer too.
TEST_F(DBusServices, StartUpPresenceOfServices) {
    peers::PrivateBus session(dir, "session");
    peers::MockService feedbackd(dir, session, "feedbackd", "{}", false);
    ASSERT_TRUE(session.waitForName("org.sigxcpu.Feedback"));
    using linuxphone::Bus;
    using linuxphone::Presence;
    auto presence = [](Bus bus, const std::string& address, const char* name) {
        return linuxphone::busNamePresence(bus, address, name, false, nullptr);
    };
    EXPECT_EQ(presence(Bus::Session, session.address(), "org.sigxcpu.Feedback"), Presence::Present);
    EXPECT_EQ(presence(Bus::Session, session.address(), "org.freedesktop.ModemManager1"), Presence::Absent);
    EXPECT_EQ(presence(Bus::System, "unix:path=" + (dir / "no-bus").string(), "org.freedesktop.ModemManager1"),
              Presence::Absent);
}

// A bus that takes the connection and then never answers: the start-up survey still ends within its limit,
// calls that bus's services Unknown, and they are made anyway, to find out for themselves.
TEST_F(DBusServices, ABusThatNeverAnswersHoldsUpTheStartByTheLimitOnly) {
    peers::SilentBus silent(dir);
    peers::PrivateBus session(dir, "session");
    peers::MockService feedbackd(dir, session, "feedbackd", "{}", false);
    ASSERT_TRUE(session.waitForName("org.sigxcpu.Feedback"));
    using linuxphone::Presence;
    // The session bus works and the system bus is silent, so one survey has to keep the good
    // answer while it gives up on the other.
    const linuxphone::PhoneServiceOptions options{session.address(), silent.address(), false};
    const auto started = std::chrono::steady_clock::now();
    const auto survey = linuxphone::surveyPhone(options, false, 200ms);
    const auto waited = std::chrono::steady_clock::now() - started;
    // The bound is ten times the survey's 200 ms limit, so a loaded machine passes while a wait
    // for the silent bus does not.
    EXPECT_LT(waited, 2s) << "the survey waits for the silent bus beyond its limit";
    EXPECT_EQ(survey.feedbackd, Presence::Present);
    EXPECT_EQ(survey.modemManager, Presence::Unknown);
    EXPECT_EQ(survey.localGpsd, Presence::Absent);

    std::vector<std::string> startup;
    auto phone = linuxphone::makePhoneDevice(std::make_shared<sim::SimDevice>(), options, survey,
                                             [&](const std::string& line) { startup.push_back(line); });
    ASSERT_EQ(startup.size(), 1u);
    EXPECT_NE(startup[0].find("did not answer"), std::string::npos) << startup[0];
    // The device is made although its modem service is Unknown, but it offers no texts while no
    // modem has been found.
    EXPECT_FALSE(phone->canSendText());
}

TEST(Presence, QuestionsAreAskedAtOnceAndTheSlowOnesCancelled) {
    using linuxphone::Presence;
    // Each question waits for its cancellation or its own time, whichever comes first.
    auto waiting = [](std::chrono::milliseconds own, Presence answer) {
        // Captures by value: own and answer are parameters of the outer lambda and are gone by the
        // time the question runs.
        return [own, answer](GCancellable* cancel) {
            const auto until = std::chrono::steady_clock::now() + own;
            while (std::chrono::steady_clock::now() < until) {
                if (g_cancellable_is_cancelled(cancel)) return Presence::Absent;  // overruled: Unknown
                std::this_thread::sleep_for(1ms);
            }
            return answer;
        };
    };
    // With a limit of 300 ms the first three finish by themselves, after 0 and 20 ms. The fourth
    // would take 60 s, so it is cancelled; it then returns Absent, which must not be taken for a
    // real answer.
    const auto answers = linuxphone::askAtOnce({waiting(0ms, Presence::Present), waiting(20ms, Presence::Absent),
                                                waiting(20ms, Presence::Present), waiting(60s, Presence::Present)},
                                               300ms);
    // The answers stand in the order of the questions, not in the order they finished.
    EXPECT_EQ(answers,
              (std::vector<Presence>{Presence::Present, Presence::Absent, Presence::Present, Presence::Unknown}));
}

// A question that ignores its cancellation (as GLib's autolaunch of a session bus does for seconds) must not
// hold up the answers: the app's window would wait for it.
TEST(Presence, AQuestionThatIgnoresCancellationDoesNotHoldUpTheAnswers) {
    using linuxphone::Presence;
    const auto started = std::chrono::steady_clock::now();
    const auto answers = linuxphone::askAtOnce({[](GCancellable*) { return Presence::Present; },
                                                [](GCancellable*) {
                                                    // Longer than the 2 s allowed below, so waiting for
                                                    // this question to end would fail the test. The
                                                    // lambda captures nothing because it may still be
                                                    // running after askAtOnce has returned and the
                                                    // test's locals are gone.
                                                    std::this_thread::sleep_for(5s);
                                                    return Presence::Present;
                                                }},
                                               100ms);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    EXPECT_EQ(answers, (std::vector<Presence>{Presence::Present, Presence::Unknown}));
}

TEST(Presence, TcpListening) {
    // loopbackSocket takes the port by reference and fills in the one it got.
    int port = 0;
    const int listener = peers::loopbackSocket(port);
    EXPECT_TRUE(linuxphone::tcpListening("127.0.0.1", std::to_string(port), 1000ms));
    ::close(listener);
    // The same port once its listener is closed: the answer follows the listener, not the address.
    EXPECT_FALSE(linuxphone::tcpListening("127.0.0.1", std::to_string(port), 1000ms));
    // Names under .invalid are reserved and do not resolve, so a failed lookup must give false as
    // well.
    EXPECT_FALSE(linuxphone::tcpListening("no-such-host.invalid", "2947", 1000ms));
}

}  // namespace
