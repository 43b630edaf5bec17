// Matching one AvailableVer item against the installed version text.
#pragma once

#include <string>
#include <vector>

namespace vt {

// '*' stands for any one character, the end of the text included; every other
// character must be equal (case matters). The item only has to match the
// beginning of the installed text. With ignoreDots (generation 3, whose About
// file gives the version without dots) the item's dots are skipped. An empty
// item matches nothing.
bool MatchVersionItem(const char* item, const char* installed, bool ignoreDots);

// Installed versions MatchVersionItem accepts that the author of item may not
// have meant, each as the version text it compares (dots left out with
// ignoreDots): the highest each '*' takes (every '*' as 9); where item ends in
// '*', the version that ends there (the empty one, for "*"), since '*' matches
// the end; and, since only the beginning has to match, where item ends in a
// digit or '*', the version it names ('*' as 1) followed by a 0. Only those it accepts; none for an empty item;
// no text twice.
std::vector<std::string> VersionsAtEdges(const std::string& item, bool ignoreDots);

} // namespace vt
