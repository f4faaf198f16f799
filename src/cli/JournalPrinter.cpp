#include "cli/JournalPrinter.h"

namespace cli {

void JournalPrinter::printUpTo(std::size_t end) {
    const auto& entries = journal_.entries();
    if (end <= done_) return;
    if (hooks_.beforePrinting) hooks_.beforePrinting();
    for (; done_ < end; ++done_) {
        const auto& entry = entries[done_];
        out_ << (json_ ? sim::formatJson(entry) : sim::formatText(entry)) << '\n';
        if (hooks_.printed) hooks_.printed(entry);
    }
    out_.flush();
    if (forget_) {
        journal_.forget(done_);
        done_ = 0;
    }
}

void JournalPrinter::entryAdded() {
    const auto size = journal_.entries().size();
    if (size > 0) printUpTo(size - 1);
}

void JournalPrinter::settledBefore(device::Nanos now) {
    const auto& entries = journal_.entries();
    if (!entries.empty() && entries.back().t < now)
        printUpTo(entries.size());
    else
        entryAdded();
}

void JournalPrinter::finish() { printUpTo(journal_.entries().size()); }

}  // namespace cli
