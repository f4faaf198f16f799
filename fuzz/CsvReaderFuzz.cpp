// Any text given as a CSV file of samples is read or rejected with a ScenarioError; what is read is in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/SampleCsv.h"
#include "cli/Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto samples = cli::readSampleCsv(std::string(reinterpret_cast<const char*>(data), size), "fuzz.csv", 0,
                                                device::fromSeconds(cli::ranges::kTime.high));
        for (std::size_t i = 1; i < samples.size(); ++i)
            if (samples[i].first <= samples[i - 1].first) std::abort();
    } catch (const cli::ScenarioError&) {}
    return 0;
}
