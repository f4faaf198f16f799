#pragma once
// Prints the simulated phone's journal as it is written, one entry a line, as text or as JSON.
//
// The read-outs entry of an instant is rewritten while more changes arrive at that instant, so an entry
// is printed only once it is settled: when a later entry follows it, or time has moved past it.

#include <cstddef>
#include <functional>
#include <ostream>

#include "devices/sim/Journal.h"

namespace cli {

class JournalPrinter {
public:
    struct Hooks {
        std::function<void()> beforePrinting;            // lines are about to be written
        std::function<void(const sim::Entry&)> printed;  // an entry was written
    };
    // With `forget`, each entry is dropped from the journal once printed, so the journal never holds more than
    // the entry still open: a long run's journal takes no more memory than a short one's.
    JournalPrinter(sim::Journal& journal, std::ostream& out, bool json, bool forget = false, Hooks hooks = {})
        : journal_(journal), out_(out), json_(json), forget_(forget), hooks_(std::move(hooks)) {}

    // After an entry was added: everything before it is settled.
    void entryAdded();
    // Time has reached `now`: entries from before it are settled.
    void settledBefore(device::Nanos now);
    // The end of the run: everything is settled.
    void finish();

private:
    void printUpTo(std::size_t end);

    sim::Journal& journal_;
    std::ostream& out_;
    bool json_, forget_;
    Hooks hooks_;
    std::size_t done_ = 0;  // entries printed and still in the journal
};

}  // namespace cli
