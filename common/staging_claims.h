// The lines of the staging list (VtStaged.lst in the Windows folder). Each copy
// this updater makes beside a target is claimed there before it is made:
//   path TAB size TAB last-write time (16 hex digits) TAB the target it stands for
// A copy copied with CopyFile keeps its source's size and last-write time, so
// both are known before the copy exists. A line "- TAB path" withdraws the
// claims of path before it: the copy was put in place or removed. A later sweep
// deletes a listed file only when it still answers to its claim.
// A copy of what a target held that a failed run could not put back is claimed
// as old content, with a fifth field "old": no sweep removes it while it is
// there (the next restart puts it back). A sweep that knows only four fields
// finds such a line of no claim's form, drops it and keeps its file.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/mbcs.h"

namespace vt {

constexpr const char kStagingListFileName[] = "VtStaged.lst";
// The most of the list that is read: far more lines than any update makes.
constexpr DWORD kStagingListMaxSize = 16 * 1024 * 1024;

// The staging list in windowsDir; empty when windowsDir is.
std::string StagingListIn(const std::string& windowsDir, const CCharRules& rules);

struct CStagingClaim {
    std::string path;
    CFileStamp stamp;
    std::string target;
    // What the target held, which the run could not put back: never removed.
    bool oldContent = false;
};

struct CStagingListText {
    std::vector<CStagingClaim> claims;  // those no later line withdrew, in list order
    // The old-content claims no later line withdrew, kept apart: nothing that
    // removes or supersedes this updater's copies ever takes them.
    std::vector<CStagingClaim> oldContent;
    std::vector<std::string> unprovable;  // lines of no claim's form (earlier versions, edits)
    size_t withdrawals = 0;  // "-" lines, and the claims they withdrew
};

std::string ClaimLine(const CStagingClaim& claim);
std::string WithdrawalLine(const std::string& path);

// The list's text as claims; rules compare paths (ASCII letters fold).
CStagingListText ParseStagingList(const std::string& text, const CCharRules& rules);

// The file at path could be the copy claimed: it is named N_NAME (N below 1024)
// beside the claim's target NAME, and has the claimed size and last-write time
// (a time within two seconds: FAT keeps times to two seconds).
bool AnswersToClaim(const CStagingClaim& claim, const CFileStamp& found, const CCharRules& rules);

} // namespace vt
