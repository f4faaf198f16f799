#pragma once
// The headless main job for one scenario: the real application launched on the simulated phone and run
// in virtual time until the scenario's duration, with the journal printed as it happens, the scenario's
// actions carried out when they come due, and the screenshots, animation and report it asks for.

#include <cstdint>
#include <filesystem>
#include <ostream>

#include "cli/Scenario.h"

namespace cli {

struct RunOptions {
    bool json = false;
    std::filesystem::path stateDir;     // empty: a temporary folder, removed afterwards
    std::filesystem::path screenshots;  // empty: screenshot actions are skipped
    std::filesystem::path animation;    // .gif; empty: none
    std::filesystem::path report;       // .png, .svg or .pdf; empty: none
    int progressFd = -1;                // a descriptor that receives the fraction of the run done, one line each
};

// The test state at the end of the run (the summary).
struct RunSummary {
    std::int32_t count = 0;
    float score = 0, distance = 0, speed = 0;
    bool isRuning = false;
};

// Checks the options and makes the output folders, before launch; a bad option is a ScenarioError.
// Writes nothing into the state folder.
void prepareOutputs(const RunOptions& options);

// Runs the scenario. An action that cannot be carried out is a ScenarioError naming the action; any
// other exception is a failure of the program.
RunSummary runScenario(const Scenario& scenario, const RunOptions& options, std::ostream& journal);

}  // namespace cli
