// The value of the NT family's delayed moves (PendingFileRenameOperations) as
// the bytes it is stored as: UTF-16 texts in pairs, a source (\??\C:\...) and
// its target, or an empty text for a delete; some writers put '!' before a
// target. The list ends at an empty source, as the system reads it. Every
// installer shares the value and it holds Unicode, so it is read, spliced and
// written as those bytes: every entry this updater does not take out stays byte
// for byte. The paths compared with this updater's are had from it in the code
// page's ANSI form.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "engine/restart/pending_work.h"
#include "platform/mbcs.h"

namespace vt {

// One pair of the value: its texts, and where its bytes lie in the value.
struct CPendingMove {
    std::wstring source;
    std::wstring target;  // empty: the source is deleted
    size_t begin = 0;     // byte offsets in the value: [begin, end)
    size_t end = 0;
};

// The pairs of a value's bytes, in order. The list ends at an empty source or
// where the bytes stop; a pair cut short by the end of the bytes is not one.
std::vector<CPendingMove> ParsePendingMoves(const std::vector<BYTE>& value);

// The pairs of a value the restart may yet carry out, for whoever must not
// remove or replace a file one names: as ParsePendingMoves, but a text the bytes
// end inside counts as ended there, and a source without its target as a
// delete. Their offsets are of no use: the splices below never take such a pair.
std::vector<CPendingMove> ParsePendingMovesToTheEnd(const std::vector<BYTE>& value);

// A text of the value as a path in a code page's ANSI form.
struct CPendingPath {
    // Without "\??\" (and for a target, without the '!' before it), spelled as
    // the system's ANSI functions spell the text: a character the code page
    // lacks comes out as a look-alike or a default character.
    std::string path;
    // The path reads back as the text: a path spelled otherwise was never one
    // of this updater's, which names its files in that code page.
    bool exact = false;
};
CPendingPath PendingMovePath(const std::wstring& text, bool target, UINT codePage);

// The value without the pairs that move a file listed in ours onto target
// (ANSI paths, compared without regard to case); every other byte stays as it
// was. removed, unless null, receives the sources of the pairs taken out.
std::vector<BYTE> WithoutMovesOnto(const std::vector<BYTE>& value, const std::string& target,
                                   const std::vector<std::string>& ours, const CCharRules& rules,
                                   std::vector<std::string>* removed = nullptr);

// The value without the delayed moves listed in work (a move's source and
// target, any spelling); every other byte stays as it was. taken, unless null,
// counts the pairs taken out.
std::vector<BYTE> WithoutPairs(const std::vector<BYTE>& value,
                               const std::vector<CPendingMovePair>& work, const CCharRules& rules,
                               size_t* taken = nullptr);

// Nothing but zeros is left: the value goes, as after a start that made every move.
bool NothingLeft(const std::vector<BYTE>& value);

} // namespace vt
