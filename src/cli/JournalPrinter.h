#pragma once
// Prints the simulated phone's journal as it is written, one entry a line, as text or as JSON.
//
// The read-outs entry of an instant is rewritten while more changes arrive at that instant, so an entry
// is printed only once it is settled: when a later entry follows it, or time has moved past it.

#include <cstddef>
#include <ostream>

#include "devices/sim/Journal.h"

namespace cli {

class JournalPrinter {
public:
    JournalPrinter(const sim::Journal& journal, std::ostream& out, bool json)
        : journal_(journal), out_(out), json_(json) {}

    // After an entry was added: everything before it is settled.
    void entryAdded();
    // Time has reached `now`: entries from before it are settled.
    void settledBefore(device::Nanos now);
    // The end of the run: everything is settled.
    void finish();

private:
    void printUpTo(std::size_t end);

    const sim::Journal& journal_;
    std::ostream& out_;
    bool json_;
    std::size_t printed_ = 0;
};

}  // namespace cli
