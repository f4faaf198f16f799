// The phone's address books from Evolution Data Server: the real service, started by a private session bus
// in a home folder of the test's own, with contacts added through its API; and a stand-in registry that
// fails, hangs or is not there, where the vCard file serves with one log line.
#include "devices/linux/EvolutionAddressBook.h"

#include <gtest/gtest.h>

#include "devices/desktop/VCardReader.h"
#include "devices/linux/DBusPeers.h"
#include "devices/linux/PhoneDevice.h"
#include "devices/sim/SimDevice.h"

namespace {

using namespace std::chrono_literals;
using peers::Lines;

linuxphone::EvolutionAddressBook::Parser parser(Lines& log) {
    return [&log](const std::string& vcards, const std::string& book) {
        return desktop::readVCards(vcards, book, log.sink());
    };
}

std::string names(const std::vector<device::Person>& people) {
    std::string out;
    for (const auto& p : people) {
        out += p.firstName.value_or("") + " " + p.lastName.value_or("") + ":";
        for (const auto& phone : p.phones) out += " " + phone;
        out += ";";
    }
    return out;
}

const char* const kEds = "/usr/libexec/evolution-addressbook-factory";

TEST(EvolutionDataServer, TheRealServicesPeopleWithTheirNumbersAndOnesAddedLater) {
    if (!peers::haveDBusMock() || ::access(kEds, X_OK) != 0)
        GTEST_SKIP() << "evolution-data-server or dbus is not installed (scripts/setup-debian.sh installs them)";
    peers::ScratchFolder dir;
    // The services keep their data under the daemon's home, which is the test's.
    std::vector<std::string> home{"HOME=" + dir.path().string(),
                                  "XDG_DATA_HOME=" + (dir / "data").string(),
                                  "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                  "XDG_CACHE_HOME=" + (dir / "cache").string(),
                                  "XDG_RUNTIME_DIR=" + (dir / "run").string(),
                                  "GSETTINGS_BACKEND=memory"};
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
    peers::PrivateBus session(dir, "session", "/usr/share/dbus-1/services", home);
    auto add = [&](const std::vector<std::string>& cards) {
        std::vector<std::string> argv{"/usr/bin/python3", std::string(TRELVO_DBUS_MOCKS) + "/eds_add_contacts.py"};
        argv.insert(argv.end(), cards.begin(), cards.end());
        auto env = home;
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + session.address());
        peers::Process adding(argv, dir / "add.out", dir / "add.err", env);
        return adding.wait();
    };
    ASSERT_EQ(add({"BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\nTEL;TYPE=CELL:+41 79 555 01 02\r\n"
                   "TEL;TYPE=HOME:044 555 01 03\r\nEMAIL:ann@example.org\r\nEND:VCARD",
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nN:M\u00fcller\\, Jr.;Jo;;;\r\nFN:Jo "
                   "M\u00fcller\r\nTEL:0795550104\r\nEND:VCARD"}),
              0)
        << peers::readAll(dir / "add.err");

    Lines log;
    linuxphone::EvolutionAddressBook books({session.address()}, parser(log), log.sink());
    ASSERT_TRUE(peers::waitFor([&] { return books.reads() >= 1; }, 30s));
    auto people = books.people();
    ASSERT_TRUE(people) << (log.all().empty() ? "" : log.all()[0]);
    EXPECT_EQ(names(*people), "Ann Lee: +41 79 555 01 02 044 555 01 03;Jo M\u00fcller, Jr.: 0795550104;");
    EXPECT_TRUE(log.all().empty()) << log.all()[0];

    // Each people() asks for a new read: a contact added meanwhile is there after it.
    ASSERT_EQ(add({"BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ng;Kim;;;\r\nFN:Kim Ng\r\nTEL:5550123\r\nEND:VCARD"}), 0);
    ASSERT_TRUE(peers::waitFor([&] { return books.reads() >= 2; }, 30s));
    books.people();
    ASSERT_TRUE(peers::waitFor([&] { return books.reads() >= 3; }, 30s));
    people = books.people();
    ASSERT_TRUE(people);
    EXPECT_NE(names(*people).find("Kim Ng: 5550123;"), std::string::npos) << names(*people);
}

// Without a read the phone's address book is the inner device's (the vCard file), and the main thread is
// never held: people() answers at once however the service behaves.
TEST(EvolutionDataServer, ARegistryThatFailsHangsOrIsNotThereLeavesTheVCardFileWithOneLogLine) {
    if (!peers::haveDBusMock()) GTEST_SKIP() << "dbus-daemon, gdbus or python3-dbusmock is missing";
    struct Case {
        const char* name;
        const char* answer;  // null: no registry at all
    };
    for (const Case c : {Case{"absent", nullptr}, Case{"error", "error"}, Case{"no answer", "hang"},
                         Case{"its book cannot be opened", "ok"}}) {
        SCOPED_TRACE(c.name);
        peers::ScratchFolder dir;
        peers::PrivateBus session(dir, "session");
        std::unique_ptr<peers::MockService> registry;
        if (c.answer) {
            registry = std::make_unique<peers::MockService>(dir, session, "eds_sources",
                                                            std::string(R"({"answer": ")") + c.answer + "\"}", false);
            ASSERT_TRUE(session.waitForName("org.gnome.evolution.dataserver.Sources5"));
        }
        Lines log;
        linuxphone::EvolutionAddressBook::Options options{session.address()};
        options.timeout = 300ms;
        auto simulated = std::make_shared<sim::SimDevice>();
        simulated->setAddressBook({device::Person{"Sam", "Vcard", {"5550199"}}});
        linuxphone::PhoneDevice::Services services;
        services.addressBooks = std::make_unique<linuxphone::EvolutionAddressBook>(options, parser(log), log.sink());
        auto* books = services.addressBooks.get();
        linuxphone::PhoneDevice phone(simulated, std::move(services));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(names(phone.addressBook()), "Sam Vcard: 5550199;");
            const int before = books->reads();
            peers::waitFor([&] { return books->reads() > before; }, 5s);
        }
        const auto lines = log.all();
        std::size_t fallbacks = 0;
        for (const auto& l : lines) fallbacks += l.find("the address book is the vCard file") != std::string::npos;
        EXPECT_EQ(fallbacks, 1u) << lines.size();
    }
}

}  // namespace
