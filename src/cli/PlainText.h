#pragma once
// Messages for a terminal: what a scenario or the command line holds (a key, a value, a file name) is shown in a
// message as it stands where it is printable text, so that a message is one line and no file can send the
// terminal its own control sequences.

#include <string>

namespace cli {

// `text` with each control character (C0, DEL and C1) as an escape (\n, \t, \r, \u001b ...) and each byte that
// is not UTF-8 as \xHH; every other character as it is.
std::string plainText(const std::string& text);

}  // namespace cli
