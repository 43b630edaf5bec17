#include "tools/vtcheck/matrix/described_machine.h"

#include "platform/path_parts.h"

namespace vtcheck {

const char kDescribedRegistryFolder[] = "C:\\Registered";

const char kDescribedMachineNote[] =
    "Each cell is the run's own plan on a machine described in memory: the update\n"
    "folder as it is here; the Windows, system and product folders, and every folder\n"
    "a destination names (from the registry too), there and holding none of the\n"
    "update's files; nothing pending for the restart; free space not known, so no\n"
    "cell stops for want of room. Vtcheck on a machine tells what it finds there.\n";

CDescribedMachine::CDescribedMachine(const std::string& updateFolder, const vt::CCharRules& rules,
                                     const std::string& windowsFolder,
                                     const std::string& systemFolder,
                                     const std::string& productFolder)
    : m_updateFolder(updateFolder), m_rules(rules), m_windows(windowsFolder), m_system(systemFolder)
{
    for (const std::string* folder : {&windowsFolder, &systemFolder, &productFolder}) {
        if (!folder->empty())
            Folder(*folder);
    }
}

bool CDescribedMachine::InUpdateFolder(const std::string& path) const
{
    if (m_updateFolder.empty() || !m_rules.StartsWithNoCase(path.c_str(), m_updateFolder.c_str()))
        return false;
    const char next = path.c_str()[m_updateFolder.size()];
    return next == '\0' || next == '\\' || next == '/';
}

void CDescribedMachine::Folder(const std::string& folder) const
{
    std::string at = vt::FolderWithoutSeparator(folder, m_rules);
    while (!at.empty() && m_folders.insert(m_rules.FoldAsciiUpper(at)).second) {
        std::string parent;
        if (!vt::GetFolderOf(at.c_str(), m_rules, parent) || parent.size() >= at.size())
            break;
        at = vt::FolderWithoutSeparator(parent, m_rules);
    }
}

vt::RegistryAnswer CDescribedMachine::ReadRegistryText(HKEY, const std::string& subkey,
                                                       const std::string& value, size_t size,
                                                       std::string& text) const
{
    const std::string key = m_rules.FoldAsciiUpper(subkey + "\\" + value);
    auto known = m_registry.find(key);
    if (known == m_registry.end())
        known = m_registry
                    .emplace(key, std::string(kDescribedRegistryFolder) + "\\" +
                                      std::to_string(m_registry.size() + 1))
                    .first;
    text = known->second;
    if (text.size() >= size) {
        text.clear();
        return vt::RegistryAnswer::NoValue;
    }
    return vt::RegistryAnswer::Found;
}

bool CDescribedMachine::ListFolder(
    const std::string& folder,
    const std::function<void(const char*, const vt::CDiskEntry&)>& found) const
{
    if (InUpdateFolder(folder))
        return vt::RealMachine().ListFolder(folder, found);
    Folder(folder);
    return true;
}

vt::CDiskEntry CDescribedMachine::ReadEntry(const std::string& path) const
{
    if (InUpdateFolder(path))
        return vt::RealMachine().ReadEntry(path);
    vt::CDiskEntry entry;
    if (m_folders.count(m_rules.FoldAsciiUpper(vt::FolderWithoutSeparator(path, m_rules))) != 0)
        entry.attributes = FILE_ATTRIBUTE_DIRECTORY;
    return entry;
}

} // namespace vtcheck
