// Comma-separated lists of the control file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/mbcs.h"

namespace vt {

// Item sizes (terminating zero included) of the lists' callers.
constexpr size_t kOsItemSize = 31;
constexpr size_t kVersionItemSize = 32;
constexpr size_t kNameItemSize = 259;     // models, ports, files, registry roots
constexpr size_t kRegistryItemSize = 4095; // registry subkeys and value names

// Splits off the next item of text into item: the part before the first separator
// (a multibyte-aware search), with leading blanks, tabs and double quotes removed,
// and trailing ones too when a separator was found. An item of itemSize characters
// or more is dropped: item is left empty. Returns where the next call continues:
// just after the separator, or the terminating zero of text.
const char* GetNextListItem(const char* text, char* item, size_t itemSize, char separator,
                            const CCharRules& rules);

// Every item of a list, as the callers' loops see them: empty items included, no
// item after a separator at the very end, none at all for an empty text.
std::vector<std::string> SplitList(const char* text, size_t itemSize, const CCharRules& rules);

} // namespace vt
