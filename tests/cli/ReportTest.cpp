// The report's heading: a description cut at a word to fit its line.
#include "cli/Report.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportHeading, ADescriptionIsCutAtTheLastWordThatFitsWithAFewMeasurements) {
    int measured = 0;
    const auto chars = [&](const std::string& s) {  // one point a byte
        ++measured;
        return static_cast<double>(s.size());
    };
    const struct {
        std::string text;
        double width;
        std::string fitted;
    } cases[] = {
        {"a walk home", 11, "a walk home"},
        {"a walk home", 10, "a walk..."},
        {"a walk home", 9, "a walk..."},
        {"a walk home", 8, "a..."},
        {"a  walk", 6, "a ..."},
        {" walk home", 8, " walk..."},
        {" walk home", 7, ""},  // a cut before the first character is none
        {"walking", 6, ""},
        {"a walk", 3, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(cli::fittedAtWord(c.text, c.width, chars), c.fitted) << c.text << c.width;

    // A megabyte of words: the last word that fits, found in a few dozen measurements, not one a word.
    std::string description;
    while (description.size() < (1u << 20)) description += "walk ";
    measured = 0;
    const auto fitted = cli::fittedAtWord(description, 100, chars);
    EXPECT_EQ(fitted, description.substr(0, 94) + "...");
    EXPECT_LE(measured, 25);
}

}  // namespace
