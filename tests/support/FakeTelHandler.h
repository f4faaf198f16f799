#pragma once
// A desktop whose only handler for tel: links is a script that writes the URI it was given to a file:
// the XDG folders of a scratch folder, to be put into a child's environment.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class FakeTelHandler {
public:
    // `withHandler` false: the same folders with no handler at all.
    FakeTelHandler(const std::filesystem::path& root, bool withHandler = true) : root_(root) {
        namespace fs = std::filesystem;
        fs::create_directories(root / "data/applications");
        fs::create_directories(root / "config");
        fs::create_directories(root / "system");
        if (!withHandler) return;
        const auto script = root / "fake-dialer.sh";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << received().string() << "'\n";
        ::chmod(script.c_str(), 0755);
        std::ofstream(root / "data/applications/fake-dialer.desktop")
            << "[Desktop Entry]\nType=Application\nName=Fake dialer\nExec=" << script.string()
            << " %u\nMimeType=x-scheme-handler/tel;\nNoDisplay=true\n";
        std::ofstream(root / "config/mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/tel=fake-dialer.desktop\n";
    }

    // NAME=VALUE pairs that make a child see only this desktop.
    std::vector<std::string> environment() const {
        return {"XDG_DATA_HOME=" + (root_ / "data").string(),
                "XDG_CONFIG_HOME=" + (root_ / "config").string(),
                "XDG_DATA_DIRS=" + (root_ / "system").string(),
                "XDG_CONFIG_DIRS=" + (root_ / "system").string(),
                "GIO_USE_VFS=local",
                "DBUS_SESSION_BUS_ADDRESS=disabled:"};
    }

    std::filesystem::path received() const { return root_ / "received"; }

    // The URIs the handler was given, waiting up to `patience` for at least one (the handler is a
    // separate process that runs when the desktop starts it).
    std::vector<std::string> waitForURIs(std::chrono::milliseconds patience = std::chrono::seconds(10)) const {
        const auto until = std::chrono::steady_clock::now() + patience;
        while (!std::filesystem::exists(received()) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the line be written whole
        std::vector<std::string> uris;
        std::ifstream in(received());
        for (std::string line; std::getline(in, line);) uris.push_back(line);
        return uris;
    }

private:
    std::filesystem::path root_;
};

}  // namespace testing_support
