#pragma once
// The report of a run: one page that plots the filtered sway over time against the three grade bands,
// the grades of the last test, distance and speed, with the verdict and the average in its heading.

#include <filesystem>
#include <string>

#include "cli/Trace.h"

namespace cli {

// Whether `path` names a format the report can be written in (.png, .svg or .pdf).
bool isReportFormat(const std::filesystem::path& path);

// Draws the report into `path`, in the format its extension names; throws std::runtime_error on failure.
void writeReport(const Trace& trace, const std::filesystem::path& path);

}  // namespace cli
