#pragma once

// The lines a room host sends, built byte by byte here (independently of the
// program's chat entry code) with a fixed date-time text.

#include <string>
#include <string_view>
#include <vector>

namespace yoriba::test {

// The date-time text of the hosts under test.
inline const std::string kNow = "2024/01/02 3:04:05";

// "：" sender "：" kNow CR LF text CR LF.
std::string Entry(std::string_view sender, std::string_view text);
// The host voice's greeting, arrival and departure entries.
std::string Greeting();
std::string Arrival(std::string_view name);
std::string Departure(std::string_view name);
// "@CLIENTS:" and the names joined by LF.
std::string Roster(const std::vector<std::string>& names);

}  // namespace yoriba::test
