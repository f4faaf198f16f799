// The live journal printer: a line once its entry is settled, and with forgetting, a journal that never
// holds more than the entry still open.
#include "cli/JournalPrinter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using device::fromSeconds;

// Read-outs changed twice at one instant make one entry; a later entry or a later time settles it.
void feed(sim::Journal& journal, cli::JournalPrinter& printer, std::vector<std::size_t>* held) {
    const auto readout = [](const char* view, const char* text) {
        return device::Notice{"labelText", {{"view", std::string(view)}, {"text", std::string(text)}}};
    };
    for (int second = 1; second <= 50; ++second) {
        const auto t = fromSeconds(second);
        journal.addNotice(t, readout("distanceLbl", "1.00"));
        journal.addNotice(t, readout("speedLbl", std::to_string(second).c_str()));
        if (second % 7 == 0) journal.add({t, "sound", {{"name", std::string("errorSound")}}});
        printer.settledBefore(t + 1);
        if (held) held->push_back(journal.entries().size());
    }
    printer.finish();
}

TEST(JournalPrinter, ForgettingPrintsTheSameLinesAndKeepsNoEntryOncePrinted) {
    std::ostringstream kept, forgotten;
    std::vector<std::string> seen;
    std::vector<std::size_t> held;
    {
        sim::Journal journal;
        journal.setReadouts("distanceLbl", "speedLbl");
        cli::JournalPrinter printer(journal, kept, false);
        journal.setListener([&printer](const sim::Entry&) { printer.entryAdded(); });
        feed(journal, printer, nullptr);
        EXPECT_EQ(journal.entries().size(), 57u);  // 50 read-outs and 7 sounds
    }
    {
        sim::Journal journal;
        journal.setReadouts("distanceLbl", "speedLbl");
        cli::JournalPrinter::Hooks hooks;
        hooks.printed = [&seen](const sim::Entry& e) { seen.push_back(e.event); };
        cli::JournalPrinter printer(journal, forgotten, false, true, hooks);
        journal.setListener([&printer](const sim::Entry&) { printer.entryAdded(); });
        feed(journal, printer, &held);
        EXPECT_TRUE(journal.entries().empty());
    }
    EXPECT_EQ(forgotten.str(), kept.str());
    EXPECT_NE(kept.str().find("speed=\"50\""), std::string::npos);
    EXPECT_EQ(seen.size(), 57u);
    for (std::size_t n : held) EXPECT_EQ(n, 0u);
}

}  // namespace
