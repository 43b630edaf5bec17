#include "engine/restart/pending_work.h"

#include "common/restart_names.h"
#include "engine/restart/delayed_moves.h"
#include "engine/restart/move_value.h"
#include "engine/restart/wininit.h"

namespace vt {

namespace {

// The pairs of both values, in the order the system reads them. A value that
// is there but cannot be read whole names itself in unreadable.
void ReadBothValues(const CCharRules& rules, CPendingWork& pending)
{
    DWORD opened = ERROR_SUCCESS;
    const CRegKey session = OpenSessionManager(KEY_READ, &opened);
    if (!session) {
        if (opened != ERROR_FILE_NOT_FOUND)
            pending.unreadable = "the key of the delayed moves cannot be opened";
        return;
    }
    const struct {
        const char* name;
        const wchar_t* wide;
    } values[] = {{kPendingMovesValue, kPendingMovesValueW},
                  {kPendingMovesValue2, kPendingMovesValue2W}};
    for (const auto& value : values) {
        CDelayedMoves stored;
        if (const CSysResult read = ReadDelayedMoves(session.Get(), value.wide, stored); !read) {
            if (read.Error() != ERROR_FILE_NOT_FOUND)
                pending.unreadable = std::string(value.name) + " cannot be read whole";
            continue;
        }
        for (const CPendingMove& move : ParsePendingMovesToTheEnd(stored.bytes)) {
            pending.moves.push_back(
                CPendingMovePair{PendingMovePath(move.source, false, rules.CodePage()).path,
                                 PendingMovePath(move.target, true, rules.CodePage()).path,
                                 false});
        }
    }
}

bool WithdrawDelayedMoves(const std::vector<CPendingMovePair>& work, const CCharRules& rules)
{
    return static_cast<bool>(
        SpliceDelayedMoves([&](const std::vector<BYTE>& value, std::vector<BYTE>& kept) {
            size_t taken = 0;
            kept = WithoutPairs(value, work, rules, &taken);
            return taken > 0;
        }));
}

bool WithdrawWininitLines(const std::vector<CPendingMovePair>& work, const CRunContext& context)
{
    CWininit wininit(context);
    bool ok = true;
    for (const CPendingMovePair& pair : work) {
        // Only the line as this updater wrote it: the key's value is the pair's.
        if (pair.wininit && !pair.target.empty() &&
            context.rules.EqualNoCase(wininit.Source(pair.target).c_str(), pair.source.c_str()))
            ok = static_cast<bool>(wininit.Withdraw(pair.target, true)) && ok;
    }
    return ok;
}

} // namespace

CPendingWork ReadPendingWork(const CRunContext& context)
{
    CPendingWork pending;
    // Only the NT family's start carries the delayed moves out; the 95 family's
    // has Wininit.ini alone, and no Unicode registry functions to read them by.
    if (context.ntPlatform)
        ReadBothValues(context.rules, pending);
    if (!ReadWininitRenames(context, pending.moves) && pending.unreadable.empty())
        pending.unreadable = std::string(kWininitFileName) + " cannot be read whole";
    return pending;
}

std::vector<std::string> CPendingWork::Sources() const
{
    std::vector<std::string> sources;
    sources.reserve(moves.size());
    for (const CPendingMovePair& move : moves)
        sources.push_back(move.source);
    return sources;
}

bool WithdrawRestartWork(const std::vector<CPendingMovePair>& work, const CRunContext& context)
{
    bool moves = false;
    bool lines = false;
    for (const CPendingMovePair& pair : work) {
        moves = moves || !pair.wininit;
        lines = lines || pair.wininit;
    }
    bool ok = true;
    if (moves)
        ok = WithdrawDelayedMoves(work, context.rules);
    if (lines)
        ok = WithdrawWininitLines(work, context) && ok;
    return ok;
}

} // namespace vt
