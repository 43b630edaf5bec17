// What Vtcheck says of a word of its command line it cannot take: the usage
// alone leaves whoever typed it to find the one word that was wrong.
#pragma once

#include <string>
#include <vector>

namespace vtcheck {

// Every option main.cpp reads, as it is spelt there.
const std::vector<std::string>& OptionNames();

// The line that goes before the usage for word: an option it does not know,
// with the nearest one it does; an option it knows that lacks its value; or a
// control file after one was given already.
std::string CommandLineProblem(const std::string& word, bool controlFileGiven);

} // namespace vtcheck
