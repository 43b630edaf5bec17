#include "engine/decide/disk_view.h"

#include "platform/path_parts.h"

namespace vt {

std::string CDiskView::Key(const std::string& path) const
{
    return m_rules.FoldAsciiUpper(path);
}

void CDiskView::ListFolder(const std::string& folder) const
{
    m_now->ListFolder(folder);
}

void CDiskNow::ListFolder(const std::string& folder)
{
    if (folder.empty() || m_rules.EndsWith(folder.c_str(), '\\'))
        return;
    const std::string folderKey = Key(folder);
    if (m_listed.count(folderKey) != 0)
        return;
    // A folder that cannot be listed is asked name by name.
    m_listed[folderKey] = m_reads.ListFolder(folder, [&](const char* name, const CEntry& entry) {
        m_entries[Key(folder + "\\" + name)] = entry;
    });
}

const CDiskNow::CEntry& CDiskNow::Entry(const std::string& key, const std::string& path)
{
    const auto known = m_entries.find(key);
    if (known != m_entries.end())
        return known->second;
    CEntry entry;
    std::string folder;
    // A path that ends in a separator names its folder itself, not a name in it.
    const bool named = !path.empty() && !m_rules.EndsWith(path.c_str(), '\\') &&
                       !m_rules.EndsWith(path.c_str(), '/');
    const bool listed = named && GetFolderOf(path.c_str(), m_rules, folder) && IsAscii(path) &&
                        m_listed.count(Key(folder)) != 0 && m_listed.at(Key(folder));
    // In a folder listed whole, a name the listing did not hold is not there.
    if (!listed && !path.empty())
        entry = m_reads.ReadEntry(path);
    return m_entries.emplace(key, entry).first->second;
}

DWORD CDiskView::AttributesNow(const std::string& path) const
{
    return m_now->Entry(Key(path), path).attributes;
}

CFileStamp CDiskView::StampNow(const std::string& path) const
{
    return m_now->Entry(Key(path), path).stamp;
}

DWORD CDiskView::Attributes(const std::string& path) const
{
    const std::string key = Key(path);
    const auto it = m_planned.find(key);
    if (it == m_planned.end())
        return m_now->Entry(key, path).attributes;
    switch (it->second.entry) {
    case Entry::None: return INVALID_FILE_ATTRIBUTES;
    case Entry::File: return FILE_ATTRIBUTE_NORMAL;
    case Entry::Folder: return FILE_ATTRIBUTE_DIRECTORY;
    }
    return INVALID_FILE_ATTRIBUTES;
}

CFileStamp CDiskView::Stamp(const std::string& path) const
{
    const std::string key = Key(path);
    const auto it = m_planned.find(key);
    if (it == m_planned.end())
        return m_now->Entry(key, path).stamp;
    return it->second.entry == Entry::File ? it->second.stamp : CFileStamp();
}

int CDiskView::FirstUntried(const std::string& pattern) const
{
    const auto it = m_takenBelow.find(Key(pattern));
    return it != m_takenBelow.end() ? it->second : 0;
}

bool CDiskView::Exists(const std::string& path) const
{
    return Attributes(path) != INVALID_FILE_ATTRIBUTES;
}

bool CDiskView::IsFolder(const std::string& path) const
{
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace vt
