#include "engine/act/staging_list.h"

#include <windows.h>

#include "engine/decide/disk_view.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/handles.h"
#include "platform/path_parts.h"
#include "platform/profile.h"
#include "platform/registry.h"

namespace vt {

namespace {

constexpr char kListName[] = "VtStaged.lst";
constexpr char kWininitName[] = "Wininit.ini";
constexpr char kRenameSection[] = "Rename";
constexpr char kSessionManagerKey[] = "System\\CurrentControlSet\\Control\\Session Manager";
constexpr DWORD kListMax = 16 * 1024 * 1024;  // far more lines than any update makes

// A delayed move names its files as \??\C:\...; the list names them C:\...
std::string WithoutNtPrefix(const std::string& path)
{
    return path.compare(0, 4, "\\??\\") == 0 ? path.substr(4) : path;
}

bool IsPending(const std::string& path, const std::vector<std::string>& pending,
               const CCharRules& rules)
{
    // Wininit.ini names files by their short names.
    const std::string shortPath = ShortPath(path);
    for (const std::string& source : pending) {
        if (rules.EqualNoCase(source.c_str(), path.c_str()) ||
            (!shortPath.empty() && rules.EqualNoCase(source.c_str(), shortPath.c_str())))
            return true;
    }
    return false;
}

} // namespace

CStagingList::CStagingList(const CRunContext& context)
    : m_file(WindowsFile(context, kListName))
{
}

CSysResult CStagingList::Add(const std::vector<std::string>& paths) const
{
    // Without a Windows folder there is no place for the list.
    if (m_file.empty())
        return CSysResult::Failed(ERROR_PATH_NOT_FOUND);
    if (paths.empty())
        return CSysResult();
    std::string text;
    for (const std::string& path : paths)
        text += path + "\r\n";
    return AppendToFile(m_file.c_str(), text.c_str());
}

std::vector<std::string> CStagingList::Read() const
{
    std::vector<std::string> paths;
    if (m_file.empty())
        return paths;
    std::string text;
    if (!ReadWholeFile(m_file.c_str(), kListMax, text))
        return paths;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            paths.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

bool CStagingList::Rewrite(const std::vector<std::string>& paths) const
{
    if (m_file.empty())
        return false;
    if (paths.empty())
        return DeleteFileAt(m_file.c_str()) || GetFileAttributesA(m_file.c_str()) ==
                                                    INVALID_FILE_ATTRIBUTES;
    // A new list beside the old one, then put in its place: a list half-written
    // by a stop would forget files that are still there.
    const std::string fresh = m_file + ".new";
    DeleteFileAt(fresh.c_str());
    std::string text;
    for (const std::string& path : paths)
        text += path + "\r\n";
    if (!AppendToFile(fresh.c_str(), text.c_str()))
        return false;
    if (!DeleteFileAt(m_file.c_str()) && GetFileAttributesA(m_file.c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    return static_cast<bool>(MoveFileTo(fresh.c_str(), m_file.c_str()));
}

std::vector<std::string> PendingRestartSources(const CRunContext& context)
{
    std::vector<std::string> sources;
    if (CRegKey session = OpenRegKey(HKEY_LOCAL_MACHINE, kSessionManagerKey, KEY_READ)) {
        for (const char* value : {"PendingFileRenameOperations", "PendingFileRenameOperations2"}) {
            std::vector<std::string> operations;
            ReadRegMultiText(session.Get(), value, operations);
            // Pairs of source and destination.
            for (size_t i = 0; i < operations.size(); i += 2)
                sources.push_back(WithoutNtPrefix(operations[i]));
        }
    }
    const std::string wininit = WindowsFile(context, kWininitName);
    for (const auto& line : ReadProfileSection(wininit.c_str(), kRenameSection))
        sources.push_back(line.second);
    return sources;
}

void SweepStagingLeftovers(const CRunContext& context)
{
    const CStagingList list(context);
    const std::vector<std::string> listed = list.Read();
    if (listed.empty())
        return;
    const std::vector<std::string> pending = PendingRestartSources(context);
    // Most listed files are gone (used by a restart or put in place): each folder
    // is listed once rather than searched for every name it no longer holds.
    CDiskView disk(context.rules);
    std::vector<std::string> kept;
    for (const std::string& path : listed) {
        std::string folder;
        if (GetFolderOf(path.c_str(), context.rules, folder))
            disk.ListFolder(folder);
        if (!disk.Exists(path))
            continue;  // used by a restart, removed, or never made
        if (IsPending(path, pending, context.rules) || !DeleteFileAt(path.c_str()))
            kept.push_back(path);
    }
    if (kept.size() != listed.size())
        list.Rewrite(kept);
}

} // namespace vt
