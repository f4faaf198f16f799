/*
 * Reads contacts over D-Bus in a chain of asynchronous calls, where each reply handler starts the
 * next step. read() fetches the source list, openNext() takes one address book at a time through
 * open, list and close, and finish() publishes the collected people. A book that fails goes
 * through leaveOut(), which logs it and carries on with the next, while a read that yields no book
 * ends in fallBack(). people() hands out the last published result and queues a new read unless
 * one is under way; mutex_ guards that result and the reading_ flag.
 */
#include "devices/linux/EvolutionAddressBook.h"

#include <gio/gio.h>

namespace linuxphone {
namespace {

constexpr const char* kSources = "org.gnome.evolution.dataserver.Sources5";
constexpr const char* kSourceManager = "/org/gnome/evolution/dataserver/SourceManager";
constexpr const char* kSourceInterface = "org.gnome.evolution.dataserver.Source";
constexpr const char* kBooks = "org.gnome.evolution.dataserver.AddressBook10";
constexpr const char* kFactory = "/org/gnome/evolution/dataserver/AddressBookFactory";
constexpr const char* kFactoryInterface = "org.gnome.evolution.dataserver.AddressBookFactory";
constexpr const char* kBookInterface = "org.gnome.evolution.dataserver.AddressBook";

// A source's key file: an address book when it has that group and is not switched off.
std::optional<EvolutionAddressBook::Source> addressBookSource(const std::string& uid, const std::string& data) {
    GKeyFile* file = g_key_file_new();
    std::optional<EvolutionAddressBook::Source> source;
    if (g_key_file_load_from_data(file, data.data(), data.size(), G_KEY_FILE_NONE, nullptr) &&
        g_key_file_has_group(file, "Address Book")) {
        GError* error = nullptr;
        // GLib returns FALSE both for "Enabled=false" and for a missing or unparsable value, and
        // only the latter two set error. So "Enabled=false" gives FALSE without an error and drops
        // the book, while a source without the key is kept.
        const gboolean enabled = g_key_file_get_boolean(file, "Data Source", "Enabled", &error);
        if (enabled || error) {  // no Enabled key: enabled
            gchar* name = g_key_file_get_string(file, "Data Source", "DisplayName", nullptr);
            // Without a display name the uid stands in, so log lines can still name the book.
            source = EvolutionAddressBook::Source{uid, name ? name : uid};
            g_free(name);
        }
        g_clear_error(&error);
    }
    g_key_file_free(file);
    return source;
}

// Turns a failed reply into log text; callers come here only after finding reply.error non-empty.
std::string why(const DBusWorker::Reply& r) { return r.timedOut ? "no answer in time" : r.error; }

}  // namespace

// State of one read, kept alive by the shared_ptr that each pending reply handler holds. People
// gather here and not in people_, so a half-finished read is never visible to people(). `next`
// indexes the book to open next; `read` counts the books whose contacts were listed.
struct EvolutionAddressBook::Read {
    std::vector<EvolutionAddressBook::Source> sources;
    std::size_t next = 0, read = 0;
    std::vector<device::Person> people;
};

EvolutionAddressBook::EvolutionAddressBook(Options options, Parser parse, LogSink log)
    : options_(std::move(options)), parse_(std::move(parse)), log_(std::move(log)) {
    // Set before the task is queued, so a people() call right after construction does not start a
    // second read beside this one.
    reading_ = true;
    worker_.post([this] { read(); });
}

EvolutionAddressBook::~EvolutionAddressBook() = default;

std::optional<std::vector<device::Person>> EvolutionAddressBook::people() {
    std::optional<std::vector<device::Person>> last;
    {
        std::lock_guard lock(mutex_);
        last = people_;
        // At most one read is queued or running: calls made meanwhile only get the previous
        // result.
        if (!reading_) {
            reading_ = true;
            worker_.post([this] { read(); });
        }
    }
    // exchange() tests and sets the flag in one step, so of several threads finding no result only
    // one logs. fallBack() shares the flag, which keeps both messages to one line per outage.
    if (!last && !fallbackLogged_.exchange(true)) {
        log_("Evolution Data Server has not given the address books yet; the address book is the vCard file.");
    }
    return last;
}

// Ends a read without a result. people_ stays untouched, so contacts from an earlier successful
// read are still handed out.
void EvolutionAddressBook::fallBack(const std::string& problem) {
    if (!fallbackLogged_.exchange(true))
        log_("Evolution Data Server's address books cannot be read (" + problem +
             "); the address book is the vCard file.");
    {
        std::lock_guard lock(mutex_);
        reading_ = false;
    }
    // Counted after reading_ is cleared, so whoever sees the number rise can call people() and get
    // a new read started.
    ++reads_;
}

void EvolutionAddressBook::read() {
    // Forgetting a closed connection makes the block below open a new one, so a restarted session
    // bus is picked up by the next read.
    if (connection_ && g_dbus_connection_is_closed(connection_)) connection_ = nullptr;  // the worker still owns it
    if (!connection_) {
        std::string error;
        connection_ = worker_.connect(Bus::Session, options_.busAddress, error);
        if (!connection_) return fallBack("no session bus: " + error);
    }
    worker_.call(
        connection_, kSources, kSourceManager, "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", nullptr,
        "(a{oa{sa{sv}}})", options_.timeout,
        [this](const DBusWorker::Reply& reply) {
            if (!reply.error.empty()) return fallBack("the source registry: " + why(reply));
            auto r = std::make_shared<Read>();
            GVariantIter* objects = nullptr;
            g_variant_get(reply.value, "(a{oa{sa{sv}}})", &objects);
            const gchar* path = nullptr;
            GVariant* interfaces = nullptr;
            // g_variant_iter_loop() releases `interfaces` itself on each pass, so `continue` is
            // fine here, but leaving the loop early would need an explicit unref.
            while (g_variant_iter_loop(objects, "{&o@a{sa{sv}}}", &path, &interfaces)) {
                GVariant* source = g_variant_lookup_value(interfaces, kSourceInterface, G_VARIANT_TYPE("a{sv}"));
                if (!source) continue;
                const gchar* uid = nullptr;
                const gchar* data = nullptr;
                // uid and data point into `source`, so it may be released only after
                // addressBookSource() has copied what it needs.
                if (g_variant_lookup(source, "UID", "&s", &uid) && g_variant_lookup(source, "Data", "&s", &data)) {
                    if (auto book = addressBookSource(uid, data)) r->sources.push_back(*book);
                }
                g_variant_unref(source);
            }
            g_variant_iter_free(objects);
            openNext(r);
        },
        true);
}

// Opens the next book or, after the last one, finishes the read. The index moves on before the
// call, so a failing book is not tried again: with two sources `next` goes 0, 1, 2 and the third
// entry calls finish().
void EvolutionAddressBook::openNext(const std::shared_ptr<Read>& r) {
    if (r->next == r->sources.size()) return finish(r);
    const Source source = r->sources[r->next++];
    worker_.call(
        connection_, kBooks, kFactory, kFactoryInterface, "OpenAddressBook", g_variant_new("(s)", source.uid.c_str()),
        "(ss)", options_.timeout,
        [this, r, source](const DBusWorker::Reply& opened) {
            if (!opened.error.empty()) return leaveOut(r, source, why(opened));
            const gchar* path = nullptr;
            const gchar* bus = nullptr;
            g_variant_get(opened.value, "(&s&s)", &path, &bus);
            // The reply type is two plain strings, so nothing has checked yet that they form an
            // object path and a bus name; the calls in list() use them as such.
            if (!g_variant_is_object_path(path) || !g_dbus_is_name(bus))
                return leaveOut(r, source, "the factory gave no book");
            list(r, Book{source, bus, path});
        },
        true);
}

// Opens the book, lists its contacts and closes it, each call sent from the reply to the one
// before. The handlers capture `book` by value because the reference does not outlive the reply
// that called this method.
void EvolutionAddressBook::list(const std::shared_ptr<Read>& r, const Book& book) {
    worker_.call(connection_, book.bus.c_str(), book.path, kBookInterface, "Open", nullptr, "(as)", options_.timeout,
                 [this, r, book](const DBusWorker::Reply& open) {
                     if (!open.error.empty()) return leaveOut(r, book.source, why(open));
                     worker_.call(connection_, book.bus.c_str(), book.path, kBookInterface, "GetContactList",
                                  g_variant_new("(s)", ""), "(as)", options_.timeout,
                                  [this, r, book](const DBusWorker::Reply& listed) {
                                      // Read only: the book is closed again whatever the list gave.
                                      worker_.call(connection_, book.bus.c_str(), book.path, kBookInterface, "Close",
                                                   nullptr, "()", options_.timeout, [](const DBusWorker::Reply&) {});
                                      if (!listed.error.empty()) return leaveOut(r, book.source, why(listed));
                                      GVariantIter* cards = nullptr;
                                      g_variant_get(listed.value, "(as)", &cards);
                                      // Each card gets its own line end, so the last line of one
                                      // vCard cannot run into the first line of the next.
                                      std::string text;
                                      const gchar* card = nullptr;
                                      while (g_variant_iter_loop(cards, "&s", &card)) (text += card) += "\r\n";
                                      g_variant_iter_free(cards);
                                      auto people = parse_(text, book.source.name);
                                      r->people.insert(r->people.end(), people.begin(), people.end());
                                      // An empty book counts as read too, so a successful read may
                                      // publish an empty list, which callers can tell from no
                                      // result at all.
                                      ++r->read;
                                      openNext(r);
                                  });
                 });
}

void EvolutionAddressBook::leaveOut(const std::shared_ptr<Read>& r, const Source& source, const std::string& problem) {
    log_("The address book \"" + source.name + "\" cannot be read (" + problem + "); it is left out.");
    openNext(r);
}

void EvolutionAddressBook::finish(const std::shared_ptr<Read>& r) {
    // One readable book is enough for success. With three sources of which two failed, the people
    // of the third replace the previous result.
    if (r->read == 0)
        return fallBack(r->sources.empty() ? "it has no address book" : "none of its address books could be read");
    {
        std::lock_guard lock(mutex_);
        people_ = std::move(r->people);
        reading_ = false;
    }
    // Clearing the flag lets the next outage log its line again.
    fallbackLogged_ = false;
    ++reads_;
}

}  // namespace linuxphone
