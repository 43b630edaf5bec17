#include "engine/decide/sweep_plan.h"

#include <utility>

#include "platform/file_set.h"
#include "platform/files.h"

namespace vt {

namespace {

// Claimed files as the disk has them now.
bool OnDisk(const std::string& path, CFileStamp& stamp)
{
    return ReadFileStamp(path.c_str(), stamp);
}

bool ReadListText(const std::string& file, std::string& text)
{
    text.clear();
    return !file.empty() && ReadWholeFile(file.c_str(), kStagingListMaxSize, text);
}

} // namespace

std::string StagingListFile(const CRunContext& context)
{
    return WindowsFile(context, kStagingListFileName);
}

CPendingSources::CPendingSources(const CPendingWork& pending, const CCharRules& rules)
    : m_moves(pending.moves), m_sources(pending.Sources(), rules)
{
    for (size_t i = 0; i < m_moves.size(); ++i)
        m_first.emplace(m_moves[i].source, i);
}

CPendingSources::CPendingSources(std::vector<CPendingMovePair> moves,
                                 const std::vector<std::string>& keys, const CCharRules& rules)
    : m_moves(std::move(moves)), m_sources(keys, rules)
{
    for (size_t i = 0; i < m_moves.size(); ++i)
        m_first.emplace(keys[i], i);
}

CPendingSources CPendingSources::Onto(const CPendingWork& pending, const CFileSet& excluded,
                                      const CCharRules& rules)
{
    std::vector<CPendingMovePair> moves;
    std::vector<std::string> targets;
    for (const CPendingMovePair& move : pending.moves) {
        if (move.target.empty() || excluded.Holds(move.source))
            continue;
        moves.push_back(move);
        targets.push_back(move.target);
    }
    return CPendingSources(std::move(moves), targets, rules);
}

const CPendingMovePair* CPendingSources::FirstWorkOn(const std::string& path) const
{
    const std::string* source = m_sources.Find(path);
    if (source == nullptr)
        return nullptr;
    const auto first = m_first.find(*source);
    return first == m_first.end() ? nullptr : &m_moves[first->second];
}

const char* SweepVerdictText(SweepVerdict verdict)
{
    switch (verdict) {
    case SweepVerdict::Remove: return "removed: a copy this updater made, used by no restart";
    case SweepVerdict::WaitsForRestart: return "kept: the next restart is to use it";
    case SweepVerdict::Gone: return "line dropped: the file is gone";
    case SweepVerdict::NotProved:
        return "line dropped, file kept: it is not the copy this updater made";
    case SweepVerdict::Unprovable:
        return "line dropped, file kept: the line is not of the form that can be proved";
    case SweepVerdict::PendingUnreadable:
        return "kept: the work pending for the restart cannot be read whole";
    case SweepVerdict::OldContent:
        return "kept: what a target held, which a failed run could not put back (the next "
               "restart puts it back); no sweep removes it";
    }
    return "";
}

const char* SweepVerdictName(SweepVerdict verdict)
{
    switch (verdict) {
    case SweepVerdict::Remove: return "remove";
    case SweepVerdict::WaitsForRestart: return "waits-for-restart";
    case SweepVerdict::Gone: return "gone";
    case SweepVerdict::NotProved: return "not-proved";
    case SweepVerdict::Unprovable: return "unprovable";
    case SweepVerdict::PendingUnreadable: return "pending-unreadable";
    case SweepVerdict::OldContent: return "old-content";
    }
    return "";
}

CSweepPlan DecideSweep(const std::string& listText, const CPendingWork& pending,
                       const StampReader& stamps, const CCharRules& rules)
{
    CSweepPlan plan;
    const CStagingListText list = ParseStagingList(listText, rules);
    plan.pendingUnreadable = pending.unreadable;
    plan.rewrite = list.withdrawals > 0 || !list.unprovable.empty();
    for (const std::string& line : list.unprovable)
        plan.items.push_back(CSweepItem{line, SweepVerdict::Unprovable});
    // The moves by their source: which claimed copies the restart uses, and the
    // work of a claim whose copy is gone.
    const CFileSet pendingSources(pending.Sources(), rules);
    std::unordered_map<std::string, std::vector<size_t>> movesOf;
    for (size_t i = 0; i < pending.moves.size(); ++i)
        movesOf[pending.moves[i].source].push_back(i);
    std::vector<const CStagingClaim*> claims;
    for (const CStagingClaim& claim : list.claims)
        claims.push_back(&claim);
    for (const CStagingClaim& claim : list.oldContent)
        claims.push_back(&claim);
    for (const CStagingClaim* listed : claims) {
        const CStagingClaim& claim = *listed;
        CFileStamp found;
        SweepVerdict verdict = SweepVerdict::Gone;
        if (!stamps(claim.path, found))
            verdict = SweepVerdict::Gone;
        else if (!AnswersToClaim(claim, found, rules))
            verdict = SweepVerdict::NotProved;
        else if (claim.oldContent)
            verdict = SweepVerdict::OldContent;  // the only copy of what the target held
        else if (!pending.unreadable.empty())
            verdict = SweepVerdict::PendingUnreadable;
        else if (pendingSources.Holds(claim.path))
            verdict = SweepVerdict::WaitsForRestart;
        else
            verdict = SweepVerdict::Remove;
        CSweepItem item{claim.path, verdict, false};
        // This updater's own work for the copy (its copy onto its target) has
        // nothing left to move but whatever takes the name later.
        if ((verdict == SweepVerdict::Gone || verdict == SweepVerdict::NotProved) &&
            pending.unreadable.empty()) {
            const std::string* source = pendingSources.Find(claim.path);
            for (size_t i : source != nullptr ? movesOf[*source] : std::vector<size_t>()) {
                const CPendingMovePair& move = pending.moves[i];
                if (move.target.empty() || !SameFile(move.target, claim.target, rules))
                    continue;
                plan.toWithdraw.push_back(move);
                item.withdrawsRestartWork = true;
            }
            if (item.withdrawsRestartWork)
                plan.withdrawnWith.push_back(claim);
        }
        plan.items.push_back(item);
        switch (verdict) {
        case SweepVerdict::WaitsForRestart:
        case SweepVerdict::PendingUnreadable:
        case SweepVerdict::OldContent:
            plan.kept.push_back(claim);
            break;
        case SweepVerdict::Remove:
            plan.toRemove.push_back(claim);
            plan.rewrite = true;
            break;
        default:
            plan.rewrite = true;
            break;
        }
    }
    return plan;
}

CSweepPlan PlanSweep(const CRunContext& context)
{
    const std::string file = StagingListFile(context);
    std::string text;
    const bool found = ReadListText(file, text);
    if (!found || text.empty()) {
        CSweepPlan plan;
        plan.listFile = file;
        plan.listFound = found;
        return plan;
    }
    CSweepPlan plan = DecideSweep(
        text, ReadPendingWork(context),
        OnDisk,
        context.rules);
    plan.listFile = file;
    plan.listFound = true;
    return plan;
}

CPendingWork PendingWorkAfterSweep(const CRunContext& context)
{
    CPendingWork pending = ReadPendingWork(context);
    std::string text;
    if (pending.moves.empty() || !ReadListText(StagingListFile(context), text) || text.empty())
        return pending;
    const CSweepPlan sweep = DecideSweep(
        text, pending,
        OnDisk,
        context.rules);
    if (sweep.toWithdraw.empty())
        return pending;
    const auto withdrawn = [&sweep](const CPendingMovePair& move) {
        for (const CPendingMovePair& gone : sweep.toWithdraw) {
            if (gone.wininit == move.wininit && gone.source == move.source &&
                gone.target == move.target)
                return true;
        }
        return false;
    };
    std::vector<CPendingMovePair> kept;
    for (const CPendingMovePair& move : pending.moves) {
        if (!withdrawn(move))
            kept.push_back(move);
    }
    pending.moves = std::move(kept);
    return pending;
}

std::vector<std::string> PendingStagingCopies(const CRunContext& context,
                                              const CPendingWork& pending)
{
    std::vector<std::string> copies;
    std::string text;
    if (!ReadListText(StagingListFile(context), text) || text.empty())
        return copies;
    const CStagingListText list = ParseStagingList(text, context.rules);
    if (list.claims.empty())
        return copies;
    const CFileSet pendingSources(pending.Sources(), context.rules);
    for (const CStagingClaim& claim : list.claims) {
        if (!pending.unreadable.empty() || pendingSources.Holds(claim.path))
            copies.push_back(claim.path);
    }
    return copies;
}

} // namespace vt
