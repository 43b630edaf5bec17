// The known name a mistyped one most likely meant: an option, a switch or a
// key of the control file spelt one or two letters wrong.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vt {

// The edits (a letter put in, left out, changed, or two neighbours swapped)
// that turn a into b, ASCII letters compared without regard to case.
size_t EditDistance(const std::string& a, const std::string& b);

// The one of names nearest to word, the first of them on a tie; empty when
// none is close: at most 2 edits, or a third of the name's length for a longer
// name, and always fewer than half its length, so that a short name is not
// offered for a word that merely shares a letter with it. A name that equals
// word but for case is the nearest of all.
std::string NearestName(const std::string& word, const std::vector<std::string>& names);

} // namespace vt
