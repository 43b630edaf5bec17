// Matching one AvailableVer item against the installed version text.
#pragma once

namespace vt {

// '*' stands for any one character, the end of the text included; every other
// character must be equal (case matters). The item only has to match the
// beginning of the installed text. With ignoreDots (generation 3, whose About
// file gives the version without dots) the item's dots are skipped. An empty
// item matches nothing.
bool MatchVersionItem(const char* item, const char* installed, bool ignoreDots);

} // namespace vt
