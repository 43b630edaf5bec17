#include "engine/act/pending_moves.h"

#include "common/restart_names.h"
#include "engine/act/staging_list.h"
#include "engine/restart/delayed_moves.h"
#include "engine/restart/move_value.h"
#include "platform/file_ops.h"
#include "platform/file_set.h"
#include "platform/files.h"

namespace vt {

CPendingMoves::CPendingMoves(const CRunContext& context, const std::vector<std::string>& twice)
    : m_rules(context.rules),
      m_oursListed(CStagingList(context).Read(context.rules)),
      m_ours(m_oursListed, m_rules),
      m_targets({}, m_rules)
{
    if (!context.ntPlatform)
        return;
    // The run's own targets count whether or not an earlier run's value is there.
    std::vector<std::string> targets = twice;
    const CRegKey session = OpenSessionManager(KEY_QUERY_VALUE);
    CDelayedMoves value;
    if (session && ReadDelayedMoves(session.Get(), kPendingMovesValueW, value)) {
        for (const CPendingMove& move : ParsePendingMoves(value.bytes)) {
            const CPendingPath source = PendingMovePath(move.source, false, m_rules.CodePage());
            const CPendingPath target = PendingMovePath(move.target, true, m_rules.CodePage());
            if (!move.target.empty() && source.exact && m_ours.Holds(source.path) && target.exact)
                targets.push_back(target.path);
        }
    }
    m_targets = CFileSet(targets, m_rules);
}

CSysResult CPendingMoves::Supersede(const std::string& target, const std::string& keep)
{
    if (!m_targets.Holds(target))
        return CSysResult();
    std::vector<std::string> ours;
    for (const std::string& listed : m_oursListed) {
        if (keep.empty() || !SameFile(listed, keep, m_rules))
            ours.push_back(listed);
    }
    std::vector<std::string> sources;
    const CSysResult written =
        SpliceDelayedMoves([&](const std::vector<BYTE>& value, std::vector<BYTE>& kept) {
            kept = WithoutMovesOnto(value, target, ours, m_rules, &sources);
            return !sources.empty();
        });
    if (!written)
        return written;
    // Once no restart will use them: a stop before this leaves listed copies
    // that the next run's sweep removes.
    for (const std::string& source : sources) {
        const std::string* claimed = m_ours.Find(source);
        if (DeleteFileAt(source.c_str()))
            m_removed.push_back(claimed != nullptr ? *claimed : source);
    }
    return CSysResult();
}

void CPendingMoves::RemoveEarlierCopy(const std::string& path)
{
    // Wininit.ini names it by its short form; its claim is withdrawn as written.
    const std::string* claimed = m_ours.Find(path);
    if (claimed != nullptr && DeleteFileAt(path.c_str()))
        m_removed.push_back(*claimed);
}

std::vector<std::string> CPendingMoves::TakeRemoved()
{
    std::vector<std::string> removed;
    removed.swap(m_removed);
    return removed;
}

} // namespace vt
