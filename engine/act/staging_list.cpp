#include "engine/act/staging_list.h"

#include <windows.h>

#include "engine/restart/pending_work.h"
#include "platform/file_ops.h"
#include "platform/files.h"

namespace vt {

namespace {

// Removes a file that answers to its claim. A copy of a read-only source that
// a stop caught before it was made writable is read-only still: it is ours all
// the same, and made writable to go. A kept second name of a read-only target
// shares the target's attributes: the target has them back once the name is
// gone.
bool RemoveClaimed(const CStagingClaim& claim)
{
    const char* path = claim.path.c_str();
    if (DeleteFileAt(path))
        return true;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0)
        return false;
    const bool sharedWithTarget = !claim.target.empty() && SameFileObject(claim.path, claim.target);
    if (!SetAttributesAt(path, attributes & ~FILE_ATTRIBUTE_READONLY))
        return false;
    const bool removed = static_cast<bool>(DeleteFileAt(path));
    // The file is given back the attributes it had, under the name it still
    // has; a failure there leaves it writable, its bytes whole.
    if (!removed)
        static_cast<void>(SetAttributesAt(path, attributes));
    else if (sharedWithTarget)
        static_cast<void>(SetAttributesAt(claim.target.c_str(), attributes));
    return removed;
}

} // namespace

CStagingList::CStagingList(const CRunContext& context) : m_file(StagingListFile(context))
{
}

CSysResult CStagingList::Add(const std::vector<CStagingClaim>& claims) const
{
    // Without a Windows folder there is no place for the list.
    if (m_file.empty())
        return CSysResult::Failed(ERROR_PATH_NOT_FOUND);
    if (claims.empty())
        return CSysResult();
    std::string text;
    for (const CStagingClaim& claim : claims)
        text += ClaimLine(claim);
    return AppendToFile(m_file.c_str(), text.c_str());
}

void CStagingList::Withdraw(const std::vector<std::string>& paths) const
{
    if (m_file.empty() || paths.empty())
        return;
    std::string text;
    for (const std::string& path : paths)
        text += WithdrawalLine(path);
    // Not flushed, and not checked: a withdrawal lost (with the cache, or with
    // the write) leaves a line whose file is gone or not the copy claimed,
    // which the next sweep drops without a loss.
    static_cast<void>(
        AppendToEnd(m_file.c_str(), text.c_str(), static_cast<DWORD>(text.size()), false));
}

std::vector<std::string> CStagingList::Read(const CCharRules& rules) const
{
    std::vector<std::string> paths;
    std::string text;
    if (m_file.empty() || !ReadWholeFile(m_file.c_str(), kStagingListMaxSize, text))
        return paths;
    for (const CStagingClaim& claim : ParseStagingList(text, rules).claims)
        paths.push_back(claim.path);
    return paths;
}

bool CStagingList::Rewrite(const std::vector<CStagingClaim>& claims) const
{
    if (m_file.empty())
        return false;
    if (claims.empty())
        return DeleteFileAt(m_file.c_str()) || GetFileAttributesA(m_file.c_str()) ==
                                                    INVALID_FILE_ATTRIBUTES;
    // A new list beside the old one, then put in its place: a list half-written
    // by a stop would forget files that are still there.
    // One left by a rewrite that was stopped would lend the new list its lines.
    const std::string fresh = m_file + ".new";
    if (!DeleteFileAt(fresh.c_str()) && GetFileAttributesA(fresh.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    std::string text;
    for (const CStagingClaim& claim : claims)
        text += ClaimLine(claim);
    if (!AppendToFile(fresh.c_str(), text.c_str()))
        return false;
    if (!DeleteFileAt(m_file.c_str()) && GetFileAttributesA(m_file.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    return static_cast<bool>(MoveFileTo(fresh.c_str(), m_file.c_str()));
}

void CarryOutSweep(const CSweepPlan& plan, const CRunContext& context)
{
    if (!plan.rewrite)
        return;
    std::vector<CStagingClaim> kept = plan.kept;
    // The work of a copy that is gone goes before its claim: a stop between the
    // two leaves the claim, and the next run withdraws the work again.
    if (!plan.toWithdraw.empty() && !WithdrawRestartWork(plan.toWithdraw, context))
        kept.insert(kept.end(), plan.withdrawnWith.begin(), plan.withdrawnWith.end());
    for (const CStagingClaim& claim : plan.toRemove) {
        // One in use stays listed, for a later run.
        if (!RemoveClaimed(claim))
            kept.push_back(claim);
    }
    // A list that cannot be written anew stays as it was: it names every file
    // kept, and the files removed, which the next sweep drops.
    static_cast<void>(CStagingList(context).Rewrite(kept));
}

void SweepStagingLeftovers(const CRunContext& context)
{
    CarryOutSweep(PlanSweep(context), context);
}

} // namespace vt
