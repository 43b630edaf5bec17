#include "engine/decide/after_restart.h"

namespace vt {

namespace {

std::vector<std::string> NamedPaths(const CPendingWork& pending)
{
    std::vector<std::string> paths;
    for (const CPendingMovePair& move : pending.moves) {
        paths.push_back(move.source);
        if (!move.target.empty())
            paths.push_back(move.target);
    }
    return paths;
}

} // namespace

CAfterRestart::CAfterRestart(const CPendingWork& pending, const CCharRules& rules)
    : m_named(NamedPaths(pending), rules)
{
    for (const CPendingMovePair& move : pending.moves) {
        const std::string* source = m_named.Find(move.source);
        const std::string* target = move.target.empty() ? nullptr : m_named.Find(move.target);
        m_moves.push_back(CPendingMovePair{source != nullptr ? *source : move.source,
                                           target != nullptr ? *target : std::string()});
    }
}

CFileAfterRestart CAfterRestart::Of(const std::string& path) const
{
    CFileAfterRestart after;
    after.from = path;
    const std::string* named = m_named.Find(path);
    if (named == nullptr)
        return after;
    for (const CPendingMovePair& move : m_moves) {
        if (!move.target.empty() && move.target == *named) {
            after.present = true;
            after.from = move.source;
        } else if (move.source == *named) {
            after.present = false;
        }
    }
    return after;
}

} // namespace vt
