#pragma once
// The report of a run: one page that plots the filtered sway over time against the three grade bands,
// the grades of the last test, distance and speed, with the verdict and the average in its heading.

#include <filesystem>
#include <functional>
#include <string>

#include "cli/Trace.h"

namespace cli {

// Whether `path` names a format the report can be written in (.png, .svg or .pdf).
bool isReportFormat(const std::filesystem::path& path);

// `text` as it fits `width`: whole, or cut at a space to the longest prefix that fits with "..." after it, or
// empty when none does, as `advance` measures a text's width. The cuts are searched by halving (a longer text is
// never narrower), so a description of a megabyte costs a few measurements, not one a word.
std::string fittedAtWord(const std::string& text, double width,
                         const std::function<double(const std::string&)>& advance);

// Draws the report into `path`, in the format its extension names; throws std::runtime_error on failure.
void writeReport(const Trace& trace, const std::filesystem::path& path);

}  // namespace cli
