#include "cli/JournalPrinter.h"

namespace cli {

void JournalPrinter::printUpTo(std::size_t end) {
    const auto& entries = journal_.entries();
    if (end <= printed_) return;
    for (; printed_ < end; ++printed_)
        out_ << (json_ ? sim::formatJson(entries[printed_]) : sim::formatText(entries[printed_])) << '\n';
    out_.flush();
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
