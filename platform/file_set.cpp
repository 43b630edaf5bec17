#include "platform/file_set.h"

#include "platform/files.h"
#include "platform/path_parts.h"

namespace vt {

namespace {

// The full form, or the path as spelled when it has none (too long).
std::string FullForm(const std::string& path)
{
    const std::string full = FullPath(path);
    return full.empty() ? path : full;
}

// A spelling that differs from the file's full form by more than case names a
// folder or file by its generated short name, which always holds a '~'.
bool MayBeShort(const std::string& path)
{
    return path.find('~') != std::string::npos;
}

// The short form of a full path; for a file that is not there (a copy gone, a
// target not made yet), its folder's short form with its own name, which is
// what the system gives the file once a name that fits 8.3 is made there.
std::string BriefForm(const std::string& full, const CCharRules& rules)
{
    const std::string brief = ShortPath(full);
    if (!brief.empty())
        return brief;
    std::string folder;
    if (!GetFolderOf(full.c_str(), rules, folder) || folder.empty())
        return std::string();
    const std::string briefFolder = ShortPath(folder);
    if (briefFolder.empty())
        return std::string();
    return FolderWithoutSeparator(briefFolder, rules) + full.substr(folder.size());
}

} // namespace

CFileSet::CFileSet(const std::vector<std::string>& paths, const CCharRules& rules)
    : m_rules(rules)
{
    m_entries.reserve(paths.size());
    for (const std::string& path : paths) {
        if (path.empty())
            continue;
        CEntry entry;
        entry.path = path;
        entry.full = FullForm(path);
        entry.mayBeShort = MayBeShort(path);
        m_anyMayBeShort = m_anyMayBeShort || entry.mayBeShort;
        m_byFullForm.emplace(m_rules.FoldAsciiUpper(entry.full), m_entries.size());
        m_entries.push_back(std::move(entry));
    }
}

const std::string& CFileSet::BriefOf(const CEntry& entry) const
{
    if (!entry.briefAsked) {
        // Of the full form: the system gives none for a spelling with '.' or '..'.
        entry.brief = BriefForm(entry.full, m_rules);
        entry.briefAsked = true;
    }
    return entry.brief;
}

const std::string* CFileSet::Find(const std::string& path) const
{
    if (path.empty() || m_entries.empty())
        return nullptr;
    const std::string full = FullForm(path);
    const auto found = m_byFullForm.find(m_rules.FoldAsciiUpper(full));
    if (found != m_byFullForm.end())
        return &m_entries[found->second].path;
    const bool pathMayBeShort = MayBeShort(path);
    if (!pathMayBeShort && !m_anyMayBeShort)
        return nullptr;
    const std::string brief = BriefForm(full, m_rules);
    if (brief.empty())
        return nullptr;
    for (const CEntry& entry : m_entries) {
        if (!pathMayBeShort && !entry.mayBeShort)
            continue;
        const std::string& other = BriefOf(entry);
        if (!other.empty() && m_rules.EqualNoCase(other.c_str(), brief.c_str()))
            return &entry.path;
    }
    return nullptr;
}

} // namespace vt
