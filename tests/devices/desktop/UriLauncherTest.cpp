// URIs handed to the desktop's handler through GIO: the handler registered for the scheme gets the URI
// as one argument; with no handler, one log line and no failure. Each case runs in a child process,
// because GIO reads the desktop's handlers once per process.
#include "devices/desktop/UriLauncher.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "cli/ProgramRunner.h"
#include "support/FakeTelHandler.h"

namespace {

using testing_support::FakeTelHandler;
using testing_support::ScratchFolder;

// Runs the launcher in a child with `desktop`'s environment; returns whether it launched and its log.
std::pair<bool, std::string> launchInChild(const FakeTelHandler& desktop, const std::string& uri,
                                           const std::filesystem::path& logFile) {
    const pid_t child = ::fork();
    if (child == 0) {
        for (auto& pair : desktop.environment()) ::putenv(::strdup(pair.c_str()));
        std::ofstream log(logFile);
        const bool launched = desktop::launchDefaultHandler(uri, [&](const std::string& line) { log << line << '\n'; });
        log.close();
        ::_exit(launched ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, testing_support::readAll(logFile)};
}

TEST(UriLauncherTest, TheRegisteredTelHandlerGetsTheUriAsOneValue) {
    ScratchFolder dir;
    FakeTelHandler desktop(dir.path());
    const std::string uri = "tel:+1(555)555-0123;x=%26%20rm";  // characters a shell would act on
    const auto [launched, log] = launchInChild(desktop, uri, dir / "log");
    EXPECT_TRUE(launched) << log;
    EXPECT_EQ(desktop.waitForURIs(), std::vector<std::string>{uri});
}

TEST(UriLauncherTest, NoHandlerIsOneLogLineAndNoLaunch) {
    ScratchFolder dir;
    FakeTelHandler desktop(dir.path(), false);
    const auto [launched, log] = launchInChild(desktop, "tel:5550123", dir / "log");
    EXPECT_FALSE(launched);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("cannot open tel:5550123"), std::string::npos) << log;
    EXPECT_NE(log.find("x-scheme-handler/tel"), std::string::npos) << log;
}

}  // namespace
