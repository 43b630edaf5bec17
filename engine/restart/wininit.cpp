#include "engine/act/wininit.h"

#include <windows.h>

#include "platform/file_ops.h"
#include "platform/profile.h"

namespace vt {

namespace {

constexpr char kWininitName[] = "Wininit.ini";
constexpr char kRenameSection[] = "Rename";
constexpr DWORD kPathSize = 260;
constexpr DWORD kProfileSettleMs = 300;

} // namespace

CWininit::CWininit(const CRunContext& context)
    : m_file(WindowsFile(context, kWininitName)), m_rules(context.rules), m_pause(context.pause)
{
}

CWininit::~CWininit()
{
    FinishChanges();
}

void CWininit::Pause() const
{
    if (m_pause)
        m_pause(kProfileSettleMs);
    else
        Sleep(kProfileSettleMs);
}

std::string CWininit::Source(const std::string& shortTarget) const
{
    if (m_file.empty())
        return std::string();
    char source[kPathSize];
    ReadProfileText(m_file.c_str(), kRenameSection, shortTarget.c_str(), "", source, sizeof source);
    return source;
}

CSysResult CWininit::SetRename(const std::string& shortTarget, const std::string& shortSource,
                               bool settle)
{
    if (m_file.empty())
        return CSysResult::Failed(ERROR_PATH_NOT_FOUND);
    if (shortTarget.empty() || shortSource.empty())
        return CSysResult::Failed(ERROR_INVALID_PARAMETER);
    if (settle && !m_settling) {
        FlushProfile(m_file.c_str());
        Pause();
        m_settling = true;
    }
    return WriteProfileLine(m_file.c_str(), kRenameSection, shortTarget.c_str(),
                            shortSource.c_str());
}

void CWininit::FinishChanges()
{
    if (!m_settling)
        return;
    m_settling = false;
    Pause();
    FlushProfile(m_file.c_str());
    Pause();
}

bool CWininit::Exists() const
{
    return !m_file.empty() && GetFileAttributesA(m_file.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool CWininit::Withdraw(const std::string& shortTarget, bool fileWasThere) const
{
    if (m_file.empty() ||
        !WriteProfileLine(m_file.c_str(), kRenameSection, shortTarget.c_str(), nullptr))
        return false;
    if (!fileWasThere && ReadProfileSection(m_file.c_str(), kRenameSection).empty()) {
        // Only the empty [Rename] section is left.
        const std::vector<std::string> names = ReadProfileSectionNames(m_file.c_str());
        if (names.size() == 1 && m_rules.EqualNoCase(names[0].c_str(), kRenameSection))
            DeleteFileAt(m_file.c_str());
    }
    return true;
}

} // namespace vt
