#include "cli/SampleCsv.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "cli/Scenario.h"

namespace cli {
namespace {

std::string trimmed(std::string_view s, std::size_t& lead) {
    lead = 0;
    while (lead < s.size() && (s[lead] == ' ' || s[lead] == '\t')) ++lead;
    auto end = s.size();
    while (end > lead && (s[end - 1] == ' ' || s[end - 1] == '\t' || s[end - 1] == '\r')) --end;
    return std::string(s.substr(lead, end - lead));
}

}  // namespace

std::vector<std::pair<device::Nanos, device::Acceleration>> readSampleCsv(const std::string& text,
                                                                          const std::filesystem::path& file,
                                                                          device::Nanos from, device::Nanos to) {
    std::vector<std::pair<device::Nanos, device::Acceleration>> samples;
    std::size_t lineNumber = 0, start = 0;
    // A spreadsheet's "UTF-8 CSV" starts with a byte-order mark; columns are counted after it, as in JSON.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) start = 3;
    bool header = true;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        ++lineNumber;
        const auto fail = [&](std::size_t column, const std::string& message) {
            throw ScenarioError(foundation::placedMessage(file.string(), {lineNumber, column + 1}, "", message));
        };
        std::size_t lead = 0;
        const auto content = trimmed(line, lead);
        if (!content.empty()) {
            // Split on commas, remembering where each field starts for messages.
            std::vector<std::pair<std::size_t, std::string>> fields;
            std::size_t fieldStart = 0;
            for (;;) {
                const auto comma = line.find(',', fieldStart);
                const auto raw = line.substr(
                    fieldStart, comma == std::string_view::npos ? std::string_view::npos : comma - fieldStart);
                std::size_t fieldLead = 0;
                auto value = trimmed(raw, fieldLead);
                fields.emplace_back(fieldStart + fieldLead, std::move(value));
                if (comma == std::string_view::npos) break;
                fieldStart = comma + 1;
            }
            if (header) {
                const char* names[] = {"t", "x", "y", "z"};
                bool ok = fields.size() == 4;
                for (std::size_t i = 0; ok && i < 4; ++i) ok = fields[i].second == names[i];
                if (!ok) fail(lead, "the first line must be the header \"t,x,y,z\"");
                header = false;
            } else {
                if (fields.size() != 4)
                    fail(lead, "expected 4 values (t,x,y,z), found " + std::to_string(fields.size()));
                double values[4];
                for (std::size_t i = 0; i < 4; ++i) {
                    auto& [column, field] = fields[i];
                    const auto* first = field.data();
                    const auto* last = field.data() + field.size();
                    auto [ptr, ec] = std::from_chars(first, last, values[i]);
                    if (ec == std::errc::result_out_of_range && ptr == last) {
                        // Too small rounds to zero, as in JSON; too large has no double to stand for it (the
                        // program never leaves the "C" locale, so strtod reads the number as from_chars does).
                        if (std::isinf(std::strtod(field.c_str(), nullptr)))
                            fail(column, field + " is beyond the range of a number (about 1.8e308)");
                        values[i] = 0;
                    } else if (ec != std::errc() || ptr != last || !std::isfinite(values[i])) {
                        fail(column, "\"" + field + "\" is not a number");
                    }
                }
                const ValueRange* range[4] = {&ranges::kTime, &ranges::kAcceleration, &ranges::kAcceleration,
                                              &ranges::kAcceleration};
                for (std::size_t i = 0; i < 4; ++i)
                    if (values[i] < range[i]->low || values[i] > range[i]->high)
                        fail(fields[i].first, "\"" + fields[i].second + "\": " + (i == 0 ? "the time " : "the value ") +
                                                  rangeText(*range[i]));
                const auto at = device::fromSeconds(values[0]);
                if (at < from || at >= to) fail(fields[0].first, "the time lies outside its segment's [from, to)");
                if (!samples.empty() && at <= samples.back().first)
                    fail(fields[0].first, "the time comes before or with the line before it (times out of order)");
                samples.emplace_back(at, device::Acceleration{values[1], values[2], values[3]});
            }
        }
        start = end + 1;
    }
    if (header)
        throw ScenarioError(
            foundation::placedMessage(file.string(), {1, 1}, "", "the first line must be the header \"t,x,y,z\""));
    return samples;
}

}  // namespace cli
