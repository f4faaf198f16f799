// Any text given as a scenario is read or rejected with a ScenarioError; nothing else escapes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/Scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)cli::parseScenario(std::string(reinterpret_cast<const char*>(data), size), "fuzz/scenario.json");
    } catch (const cli::ScenarioError&) {}
    return 0;
}
