#include "common/record_guard.h"

#include "common/about_file.h"
#include "common/control_file.h"
#include "common/lists.h"
#include "common/product_folder.h"
#include "common/restart_names.h"
#include "platform/files.h"
#include "platform/path_parts.h"

namespace vt {

namespace {

void ForbidAboutFile(CRecordGuard& guard, const CProductFolder& folder, const CCharRules& rules)
{
    char about[kAboutPathSize];
    if (folder.status == RegRead::Ok &&
        MakeAboutFilePath(folder.text.c_str(), about, sizeof about, rules))
        guard.Forbid(about, "the About file");
}

std::string InFolder(const std::string& folder, const char* name, const CCharRules& rules)
{
    if (folder.empty())
        return std::string();
    return folder + (rules.EndsWith(folder.c_str(), '\\') ? "" : "\\") + name;
}

// Name.exe for the control file Name.ini: the program finds its control file by
// its own name, so this is the program whatever it was renamed to.
std::string ProgramOfControlFile(const std::string& controlFile, const CCharRules& rules)
{
    const char* slash = rules.FindLastChar(controlFile.c_str(), '\\');
    const char* dot = rules.FindLastChar(controlFile.c_str(), '.');
    if (dot == nullptr || (slash != nullptr && dot < slash))
        return std::string();
    return controlFile.substr(0, static_cast<size_t>(dot - controlFile.c_str())) + ".exe";
}

} // namespace

void CRecordGuard::Forbid(const std::string& path, const std::string& what)
{
    if (!path.empty())
        m_files.push_back(CFile{path, what});
}

std::string CRecordGuard::Forbids(const std::string& path) const
{
    for (const CFile& file : m_files) {
        if (SameFile(path, file.path, m_rules))
            return file.what;
    }
    return std::string();
}

CRecordGuard UpdateFilesGuard(const CControlReader& control, const std::string& programPath,
                              const std::string& libraryFile, const std::string& windowsDir,
                              HKEY machineRoot, const CCharRules& rules)
{
    CRecordGuard guard(rules);
    const std::string& controlFile = control.File();
    guard.Forbid(controlFile, "the control file");
    guard.Forbid(ProgramOfControlFile(controlFile, rules), "the program");
    if (programPath != controlFile)
        guard.Forbid(programPath, "the program");
    guard.Forbid(libraryFile, "the library (DllName)");
    const std::string controlDir = FolderOf(controlFile, rules);
    control.VisitEntrySections([&](const std::string& section) {
        const std::string files = control.Read(section, kKeyFile, "", kFileListSize).text;
        for (const std::string& item : SplitList(files.c_str(), kNameItemSize, rules)) {
            if (!item.empty())
                guard.Forbid(controlDir + "\\" + item,
                             "a source of the update ([" + section + "] \"" + item + "\")");
        }
    });
    ForbidAboutFile(guard, ReadAppDirectory(machineRoot), rules);
    ForbidAboutFile(guard, ReadProgramFolder(machineRoot), rules);
    guard.Forbid(InFolder(windowsDir, kWininitFileName, rules), kWininitFileName);
    guard.Forbid(InFolder(windowsDir, kStagingListFileName, rules),
                 std::string("the staging list (") + kStagingListFileName + ")");
    return guard;
}

} // namespace vt
