// Vtcheck --write-hashes: [Hashes] written, or written again, from the sources
// of every item of every entry section, whether or not it applies here. Every
// other byte of the control file stays as it was.
#pragma once

#include <string>

#include "engine/run_context.h"

namespace vtcheck {

struct CHashWriteResult {
    bool written = false;
    size_t items = 0;     // the items given a hash
    std::string message;  // what was done, or why nothing was
};

// The control file's text with [Hashes] holding lines (each "item=hex" without
// its line end): every earlier [Hashes] section goes, byte for byte the rest
// stays, and the new one stands just before the first entry section (a section
// named by digits), where a file cut short loses it only with every entry
// section after it; at the end when there is none. Lines end as the file's own do.
std::string PlaceHashes(const std::string& text, const std::vector<std::string>& lines,
                        const vt::CCharRules& rules);

// Hashes the sources of context's control file and writes them into it, through
// a new file in the same folder put in place by a rename. Nothing is written
// when a source is missing or unreadable, or an item cannot be a key that
// [Hashes] reads back as that very item.
CHashWriteResult WriteHashes(const vt::CRunContext& context);

} // namespace vtcheck
