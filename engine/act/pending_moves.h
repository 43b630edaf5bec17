// The moves the NT family makes at its next start, in the registry value
// PendingFileRenameOperations that every installer shares: UTF-16 texts in
// pairs, a source (\??\C:\...) and its target, or an empty text for a delete;
// some writers put '!' before a target. A replacement made now must not be
// undone by a move of this updater's that an earlier run left for the restart.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "engine/decide/sweep_plan.h"
#include "engine/run_context.h"
#include "platform/file_set.h"
#include "platform/system_error.h"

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

// The path a text of the value names, without "\??\" (and without the '!'
// before a target), in the code page's ANSI form; false when the code page
// cannot spell it exactly, for such a path was never one of this updater's.
bool PendingMovePath(const std::wstring& text, UINT codePage, std::string& path);

// The value without the pairs that move a file listed in ours onto target
// (ANSI paths, compared without regard to case); every other byte stays as it
// was. removed, unless null, receives the sources of the pairs taken out.
std::vector<BYTE> WithoutMovesOnto(const std::vector<BYTE>& value, const std::string& target,
                                   const std::vector<std::string>& ours, const CCharRules& rules,
                                   std::vector<std::string>* removed = nullptr);

// The value without the pairs listed in work (a move's source and target, any
// spelling); every other byte stays as it was. taken, unless null, counts the
// pairs taken out.
std::vector<BYTE> WithoutPairs(const std::vector<BYTE>& value,
                               const std::vector<CPendingMovePair>& work, const CCharRules& rules,
                               size_t* taken = nullptr);

// Takes the restart work listed out of the lists the restart reads: the
// delayed moves among it out of PendingFileRenameOperations (every other entry
// byte for byte as it was, the value gone when nothing is left), its Wininit.ini
// lines out of [Rename] (only a line whose key and value are the pair's). False
// when a list that holds some of it cannot be written.
bool WithdrawRestartWork(const std::vector<CPendingMovePair>& work, const CRunContext& context);

// The restart work earlier runs of this updater left for a section's targets:
// read once when the section starts, and changed only for a target that such a
// run left a move onto.
class CPendingMoves {
public:
    // The moves are read on the NT family only, which alone has them; the
    // staging list everywhere.
    explicit CPendingMoves(const CRunContext& context);

    // target has just been replaced now, or a move of keep onto it has just been
    // registered for the restart: each other move of a staging copy of this
    // updater onto it leaves the value, and then the copy goes, so that the
    // restart neither puts the older file back nor moves two copies in turn.
    // Fails with the system's code when the value cannot be written (the move
    // then stays).
    CSysResult Supersede(const std::string& target, const std::string& keep = std::string());

    // A copy that a Wininit.ini line named before this run replaced the line:
    // nothing will use it any more. It goes only when the staging list claims
    // it, for the line may have been another installer's, naming its own file.
    void RemoveEarlierCopy(const std::string& path);

    // The copies removed since the last call, whose claims are spent.
    std::vector<std::string> TakeRemoved();

private:
    CCharRules m_rules;
    std::vector<std::string> m_oursListed;  // the staging list's claims
    CFileSet m_ours;                        // the same, to be searched
    std::vector<std::string> m_removed;  // copies removed, claims not yet withdrawn
    CFileSet m_targets;  // targets of pending moves of copies in it
};

} // namespace vt
