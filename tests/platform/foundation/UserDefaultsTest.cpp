#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "devices/sim/Journal.h"
#include "platform/foundation/JsonReader.h"
#include "support/SimPhone.h"

namespace {

using foundation::UserDefaults;

class UserDefaultsTest : public ::testing::Test {
protected:
    sim::TemporaryFolder folder;
    std::filesystem::path file() const { return folder.path() / "user-defaults.json"; }
};

TEST_F(UserDefaultsTest, ValuesSurviveARestartExactly) {
    {
        UserDefaults store(file());
        EXPECT_FALSE(store.valueForKey("contact"));
        store.setValueForKey("", "contact");
        store.setValueForKey("line one\nline two \"quoted\"", "message");
        ASSERT_TRUE(store.synchronize());
    }
    UserDefaults again(file());
    EXPECT_EQ(again.valueForKey("contact"), std::optional<std::string>(""));
    EXPECT_EQ(again.valueForKey("message"), std::optional<std::string>("line one\nline two \"quoted\""));
    EXPECT_FALSE(again.valueForKey("Contact")) << "keys compare case and all";
}

// A store is saved only if it can be read back: one beyond the size a load reads would be set aside at the
// next launch, and the contact with it. The save fails, says why, and the store keeps what it held.
TEST_F(UserDefaultsTest, AStoreTooLargeToReadBackIsNotSaved) {
    testing_support::SimPhone phone;
    {
        UserDefaults store(file());
        store.setValueForKey("5550123", "contact");
        ASSERT_TRUE(store.synchronize());
        // Escaped, a control character takes six bytes: the store's text, not the value, is what counts.
        store.setValueForKey(std::string(UserDefaults::kMaxBytes / 6 + 1, '\x01'), "message");
        EXPECT_FALSE(store.synchronize());
    }
    ASSERT_EQ(phone.journal().count("log"), 1u);
    EXPECT_NE(phone.journal().last("log")->field("line").find("the store keeps what it held"), std::string::npos);
    UserDefaults again(file());
    EXPECT_EQ(again.valueForKey("contact"), std::optional<std::string>("5550123"));
    EXPECT_FALSE(again.valueForKey("message"));

    again.setValueForKey(std::string(UserDefaults::kMaxBytes - 100, 'm'), "message");
    EXPECT_TRUE(again.synchronize()) << "up to the size a load reads";
    EXPECT_EQ(UserDefaults(file()).valueForKey("message")->size(), UserDefaults::kMaxBytes - 100);
}

TEST_F(UserDefaultsTest, StoreFileIsPrivateToTheUser) {
    UserDefaults store(file());
    store.setValueForKey("5550123", "contact");
    ASSERT_TRUE(store.synchronize());
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path(), file()) << "a temporary file was left behind";
}

TEST_F(UserDefaultsTest, UnreadableStoreIsKeptAsideAndReported) {
    testing_support::SimPhone phone;
    { std::ofstream(file()) << "{ not json"; }
    UserDefaults store(file());
    EXPECT_FALSE(store.valueForKey("contact"));
    EXPECT_TRUE(std::filesystem::exists(file().string() + ".unreadable"));
    ASSERT_EQ(phone.journal().count("log"), 1u);
    EXPECT_NE(phone.journal().last("log")->field("line").find("could not be read"), std::string::npos);

    store.setValueForKey("1", "contact");
    ASSERT_TRUE(store.synchronize());
    std::ifstream kept(file().string() + ".unreadable");
    std::string text((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(text, "{ not json") << "the unreadable store must never be overwritten";
}

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A save never writes through a symlink planted where the store or a temporary file would be.
TEST_F(UserDefaultsTest, ASaveNeverWritesThroughAPlantedSymlink) {
    testing_support::SimPhone phone;
    for (const char* planted : {".tmp", ""}) {
        SCOPED_TRACE(std::string("symlink at user-defaults.json") + planted);
        sim::TemporaryFolder elsewhere;
        const auto victim = elsewhere.path() / "victim";
        { std::ofstream(victim) << "precious"; }
        ::chmod(victim.c_str(), 0644);
        auto link = file();
        link += planted;
        std::filesystem::create_symlink(victim, link);
        {
            UserDefaults store(folder.path() / "fresh.json");  // not read through the link
            store.setValueForKey("5550123", "contact");
            (void)store.synchronize();
        }
        UserDefaults store(file());
        store.setValueForKey("5550123", "contact");
        ASSERT_TRUE(store.synchronize());
        EXPECT_EQ(readAll(victim), "precious");
        struct stat st {};
        ASSERT_EQ(::stat(victim.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
        EXPECT_EQ(UserDefaults(file()).valueForKey("contact"), std::optional<std::string>("5550123"));
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directory(folder.path());
    }
}

// Whatever sits in the store's place, the launch neither hangs nor reads without end: anything that is not
// a store is set aside and the settings start empty.
TEST_F(UserDefaultsTest, AnythingButAStoreIsSetAsideWithoutHangingOrFillingMemory) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> plant;
        const char* reason;
    };
    const Case cases[] = {
        {"FIFO", [](const std::filesystem::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "not a regular file"},
        {"/dev/zero", [](const std::filesystem::path& f) { std::filesystem::create_symlink("/dev/zero", f); },
         "not a regular file"},
        {"folder", [](const std::filesystem::path& f) { std::filesystem::create_directory(f); }, "folder"},
        {"17 MiB store",
         [](const std::filesystem::path& f) {
             std::ofstream(f) << R"({"contact":"1","message":")" << std::string(17u << 20, 'a') << "\"}";
         },
         "larger than 16 MiB"},
        {"invalid UTF-8", [](const std::filesystem::path& f) { std::ofstream(f) << "{\"contact\":\"\xff\xfe\"}"; },
         "UTF-8"},
        {"a list", [](const std::filesystem::path& f) { std::ofstream(f) << "[\"5550123\"]"; }, "must be an object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::SimPhone phone;
        c.plant(file());
        UserDefaults store(file());
        EXPECT_FALSE(store.valueForKey("contact"));
        EXPECT_NE(std::filesystem::symlink_status(file().string() + ".unreadable").type(),
                  std::filesystem::file_type::not_found);
        ASSERT_EQ(phone.journal().count("log"), 1u);
        const auto line = phone.journal().last("log")->field("line");
        EXPECT_NE(line.find("kept it as"), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        // The log line, whatever bytes the store held, prints as JSON.
        EXPECT_NO_THROW((void)sim::formatJson(*phone.journal().last("log")));
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directory(folder.path());
    }
}

// A store that cannot be moved aside is reported as such and never saved over.
TEST_F(UserDefaultsTest, AStoreThatCannotBeMovedAsideIsNeverOverwritten) {
    testing_support::SimPhone phone;
    // The name leaves no room for ".unreadable" within the file system's limit on a name.
    const auto longName = folder.path() / std::string(250, 's');
    { std::ofstream(longName) << "{ not json"; }
    UserDefaults store(longName);
    const auto line = phone.journal().last("log")->field("line");
    EXPECT_EQ(line.find("kept it as"), std::string::npos) << line;
    EXPECT_NE(line.find("nor moved aside"), std::string::npos) << line;
    store.setValueForKey("1", "contact");
    EXPECT_FALSE(store.synchronize());
    EXPECT_EQ(readAll(longName), "{ not json");
}

// A saver killed between naming its temporary file and the rename leaves a complete file beside the store. A load
// removes such files when their writer is gone, and nothing that may still be in use or is not the store's own.
TEST_F(UserDefaultsTest, ALoadRemovesTheTemporaryFilesOfWritersThatAreGone) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string gone = std::to_string(child), alive = std::to_string(::getpid());
    const auto temporary = [&](const std::string& tail) {
        auto name = file();
        name += ".tmp." + tail;
        return name;
    };
    const auto write = [](const std::filesystem::path& path) { std::ofstream(path) << R"({"contact": "5550123"})"; };
    const auto hoursAgo = [](const std::filesystem::path& path, int hours) {
        std::filesystem::last_write_time(path,
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(hours));
    };
    const std::vector<std::filesystem::path> removed = {temporary(gone + ".0123456789abcdef"),
                                                        temporary(gone + ".Ab12Cd"), temporary("fedcba9876543210")};
    for (const auto& path : removed) write(path);
    hoursAgo(removed.back(), 2);  // no writer named: old enough to be no live save's

    const auto precious = folder.path() / "precious";
    write(precious);
    const std::vector<std::filesystem::path> kept = {
        temporary(alive + ".0123456789abcdef"),                            // a live writer's
        temporary("a1B2c3"),                                               // no writer named, and new
        temporary(gone + ".0123456789abcdeg"),                             // not a name a save gives
        temporary(gone + ".x"),                                            // nor this
        folder.path() / ("other.json.tmp." + gone + ".0123456789abcdef"),  // another file's
    };
    for (const auto& path : kept) write(path);
    const auto link = temporary(gone + ".1111111111111111"), dir = temporary(gone + ".2222222222222222");
    std::filesystem::create_symlink(precious, link);
    std::filesystem::create_directory(dir);

    { std::ofstream(file()) << R"({"contact": "5550100"})"; }
    UserDefaults store(file());
    EXPECT_EQ(store.valueForKey("contact"), std::optional<std::string>("5550100"));
    for (const auto& path : removed) EXPECT_FALSE(std::filesystem::exists(path)) << path;
    for (const auto& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "a symlink is never the store's own file";
    EXPECT_EQ(readAll(precious), R"({"contact": "5550123"})");
    EXPECT_TRUE(std::filesystem::is_directory(dir));

    std::filesystem::remove(file());
    write(removed.front());
    { UserDefaults empty(file()); }
    EXPECT_FALSE(std::filesystem::exists(removed.front())) << "also when there is no store yet";
}

// Savers killed at random points, several at once on one store: the store is always one complete save.
// A store written in place, or through one shared temporary name, fails this within a few rounds.
TEST_F(UserDefaultsTest, WritersKilledAtRandomAlwaysLeaveOneCompleteSave) {
    testing_support::SimPhone phone;  // a device for the log, inherited by the children
    // In memory where the machine has it: a disk's flushes would make each round slow without changing
    // what a kill can interrupt.
    std::filesystem::path shm = "/dev/shm", inMemory;
    if (::access(shm.c_str(), W_OK) == 0) {
        inMemory = shm / ("trelvo-store-" + std::to_string(::getpid()));
        std::filesystem::create_directory(inMemory);
    }
    const auto folderInUse = inMemory.empty() ? folder.path() : inMemory;
    struct Remove {
        std::filesystem::path path;
        ~Remove() {
            std::error_code ec;
            if (!path.empty()) std::filesystem::remove_all(path, ec);
        }
    } const removeInMemory{inMemory};
    const auto file = [&] { return folderInUse / "user-defaults.json"; };
    const std::string big(128u << 10, 'm');  // long enough that writing it takes a measurable time
    const auto save = [&](UserDefaults& store, int writer, int n) {
        store.setValueForKey("no", "firstRun");
        store.setValueForKey(std::to_string(writer) + "-" + std::to_string(n), "contact");
        store.setValueForKey(std::to_string(writer) + big, "message");
        store.setValueForKey("Sam " + std::to_string(writer), "name");
        (void)store.synchronize();
    };
    {
        UserDefaults first(file());
        save(first, 0, 0);
    }
    std::mt19937 random(20261218);
    // Bounded in time for slow machines (sanitizers, two cores); a store written in place or through one shared
    // temporary name fails within a few rounds, so a floor of a few dozen still catches it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    int rounds = 0, midWrite = 0;
    for (; rounds < 300 && std::chrono::steady_clock::now() < deadline; ++rounds) {
        const int writers = 1 + rounds % 3;
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        std::vector<pid_t> children;
        for (int w = 1; w <= writers; ++w) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                UserDefaults store(file());
                (void)!::write(ready[1], "r", 1);  // loaded: from here on it only saves
                for (int n = 1;; ++n) save(store, w, n);
            }
            children.push_back(pid);
        }
        char byte;
        for (int w = 0; w < writers; ++w) ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        for (pid_t pid : children) ::kill(pid, SIGKILL);
        for (pid_t pid : children) ::waitpid(pid, nullptr, 0);

        const auto text = readAll(file());
        const auto json = nlohmann::json::parse(text, nullptr, false);
        ASSERT_TRUE(json.is_object()) << "round " << rounds << ": the store holds " << text.size()
                                      << " bytes of a partial save";
        ASSERT_EQ(json.size(), 4u) << "round " << rounds;
        const auto contact = json.value("contact", "");
        const auto writer = contact.substr(0, contact.find('-'));
        EXPECT_EQ(json.value("firstRun", ""), "no") << "round " << rounds;
        EXPECT_EQ(json.value("message", ""), writer + big) << "round " << rounds;
        EXPECT_EQ(json.value("name", ""), "Sam " + writer) << "round " << rounds;
        for (const auto& entry : std::filesystem::directory_iterator(folderInUse))
            midWrite += entry.path() != file();  // a temporary name of a writer killed at that point
        { UserDefaults next(file()); }           // which the next launch removes, its writer being gone
        for (const auto& entry : std::filesystem::directory_iterator(folderInUse))
            ASSERT_EQ(entry.path(), file()) << "round " << rounds << ": left beside the store";
    }
    EXPECT_GE(rounds, 30) << "too few rounds in the time allowed to exercise the store";
    RecordProperty("rounds", rounds);
    RecordProperty("temporaryNamesLeft", midWrite);
}

}  // namespace

namespace {

// The session's store: in the device's storage folder (a state folder or one made for the run), or in memory for
// a device without one.
TEST(StandardStoreTest, IsSavedInTheDevicesFolderOrKeptInMemoryWithoutOne) {
    sim::TemporaryFolder state;
    enum class Storage { StateFolder, Temporary, None };
    for (const Storage storage : {Storage::StateFolder, Storage::Temporary, Storage::None}) {
        SCOPED_TRACE(static_cast<int>(storage));
        sim::SimDevice::Options options;
        if (storage == Storage::StateFolder) options.storageFolder = state.path();
        options.withoutStorage = storage == Storage::None;
        testing_support::SimPhone phone(options);
        auto& store = UserDefaults::standardUserDefaults();
        store.setValueForKey("5550123", "contact");
        EXPECT_TRUE(store.synchronize());
        EXPECT_EQ(store.valueForKey("contact"), std::optional<std::string>("5550123"));
        const auto folder = phone.device().storageFolder();
        if (storage == Storage::None) {
            EXPECT_TRUE(folder.empty());
            EXPECT_TRUE(store.file().empty());
            continue;
        }
        EXPECT_EQ(store.file(), folder / "user-defaults.json");
        EXPECT_EQ(UserDefaults(store.file()).valueForKey("contact"), std::optional<std::string>("5550123"));
    }
}

TEST(StoreTextTest, ReadsOneObjectOfStringsAndRejectsAnythingElseAtItsPlace) {
    struct Case {
        std::string text, error;
        std::map<std::string, std::string> values;
    };
    const Case cases[] = {
        {"{\"contact\": \"555\", \"message\": \"a\\nb\"}", "", {{"contact", "555"}, {"message", "a\nb"}}},
        {"\xEF\xBB\xBF{\"name\": \"Ann\"}", "", {{"name", "Ann"}}},
        {"{}", "", {}},
        {"[\"contact\"]", "s.json:1:1: must be an object, not a list", {}},
        {"{\"contact\": 555}", "s.json:1:13: contact: must be a string, not 555", {}},
        {"{\"contact\": \"1\",\n \"contact\": \"2\"}", "s.json:2:2: the key \"contact\" appears twice", {}},
        {"{\"contact\": \"1\"", "s.json:1:16: contact: the text ends inside an object; expected ',' or '}'", {}},
    };
    for (const auto& c : cases) {
        try {
            EXPECT_EQ(foundation::parseStore("s.json", c.text), c.values) << c.text;
            EXPECT_EQ(c.error, "") << "accepted " << c.text;
        } catch (const foundation::JsonError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

}  // namespace
