#pragma once
// Several scenarios at once: each runs in a process of its own (the platform layer keeps process-wide
// state), as many at a time as there are cores. Each scenario's journal goes to a file next to its
// outputs, and a progress bar shows on stderr when that is a terminal.
//
// Paths for one scenario with stem S (the file name without ".json"):
//   journal      <folder>/S.journal.txt (.jsonl with --json), <folder> being the report's folder, else the
//                animation's, else the screenshots folder, else the current folder
//   screenshots  DIR/S/<name>.png
//   animation    <folder of FILE>/S.<name of FILE>; the report likewise
//   state        DIR/S

#include <filesystem>
#include <string>
#include <vector>

#include "cli/Simulation.h"

namespace cli {

struct BatchPaths {
    RunOptions options;
    std::filesystem::path journal;
};

// The paths of one scenario's run within a batch.
BatchPaths batchPaths(const std::filesystem::path& scenario, const RunOptions& shared);

// Runs every scenario by starting `program` ("simulate" and the scenario's options) once for each.
// Returns the batch's exit status: 1 if any run failed, else 2 if any was rejected, else 0.
// Two scenarios with the same stem are rejected (ScenarioError) before any runs.
int runBatch(const std::string& program, const std::vector<std::filesystem::path>& scenarios, const RunOptions& shared);

}  // namespace cli
