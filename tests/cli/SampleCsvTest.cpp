// Accelerometer samples from CSV text: what reads as JSON numbers would read the same, and every rejection names
// its line and column.
#include "cli/SampleCsv.h"

#include <gtest/gtest.h>

#include "cli/Scenario.h"

namespace {

using device::fromSeconds;

std::string rejection(const std::string& text) {
    try {
        cli::readSampleCsv(text, "s.csv", 0, fromSeconds(10));
    } catch (const cli::ScenarioError& e) {
        return e.what();
    }
    return "(accepted)";
}

TEST(SampleCsv, ReadsASpreadsheetsExportAndNumbersAsJsonDoes) {
    // A byte-order mark and CRLF line ends, as a spreadsheet's "UTF-8 CSV" has them.
    const auto samples = cli::readSampleCsv("\xEF\xBB\xBFt,x,y,z\r\n0.5,1e-400,-1,0\r\n1,0.25,-0.5,2E-1\r\n", "s.csv",
                                            0, fromSeconds(10));
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].first, fromSeconds(0.5));
    EXPECT_EQ(samples[0].second.x, 0) << "too small to hold rounds to zero";
    EXPECT_EQ(samples[1].second.x, 0.25);
    EXPECT_EQ(samples[1].second.z, 0.2);

    const struct {
        const char* text;
        const char* message;  // after "s.csv:"
    } cases[] = {
        {"\xEF\xBB\xBFt,x,y\n", "1:1: the first line must be the header \"t,x,y,z\""},
        {"\xEF\xBB\xBFt,x,y,z\n0,0,-1,1e400\n", "2:8: 1e400 is beyond the range of a number (about 1.8e308)"},
        {"t,x,y,z\n0,-1e999,-1,0\n", "2:3: -1e999 is beyond the range of a number (about 1.8e308)"},
        {"t,x,y,z\n0,0,-1,nan\n", "2:8: \"nan\" is not a number"},
        {"t,x,y,z\n0,0,-1,1e400x\n", "2:8: \"1e400x\" is not a number"},
        {"t,x,y,z\n0,0,-1,0\n0,0,-1,0\n", "3:1: the time comes before or with the line before it (times out of order)"},
    };
    for (const auto& c : cases) EXPECT_EQ(rejection(c.text), std::string("s.csv:") + c.message) << c.text;
}

}  // namespace
