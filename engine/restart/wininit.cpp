#include "engine/restart/wininit.h"

#include <windows.h>

#include "common/control_index.h"
#include "common/restart_names.h"
#include "platform/file_ops.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace vt {

namespace {

constexpr DWORD kPathSize = 260;
constexpr DWORD kProfileSettleMs = 300;
constexpr DWORD kWininitMax = 16 * 1024 * 1024;  // far more lines than any installer makes

} // namespace

std::string WininitFile(const CRunContext& context)
{
    return WindowsFile(context, kWininitFileName);
}

std::vector<CPendingMovePair> ParseWininitRenames(const std::string& text,
                                                  const CCharRules& rules)
{
    std::vector<CPendingMovePair> moves;
    for (const auto& line : CControlIndex(text).AllLines(kRenameSection)) {
        const bool deletes = rules.EqualNoCase(line.first.c_str(), kWininitDeleteTarget);
        moves.push_back(CPendingMovePair{line.second, deletes ? std::string() : line.first, true});
    }
    return moves;
}

bool ReadWininitRenames(const CRunContext& context, std::vector<CPendingMovePair>& moves)
{
    const std::string file = WininitFile(context);
    if (file.empty() || GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES)
        return true;
    std::string text;
    if (!ReadWholeFile(file.c_str(), kWininitMax, text))
        return false;
    const std::vector<CPendingMovePair> lines = ParseWininitRenames(text, context.rules);
    moves.insert(moves.end(), lines.begin(), lines.end());
    return true;
}

CWininit::CWininit(const CRunContext& context)
    : m_file(WininitFile(context)), m_rules(context.rules), m_pause(context.pause)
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

CSysResult CWininit::Withdraw(const std::string& shortTarget, bool fileWasThere) const
{
    if (m_file.empty())
        return CSysResult::Failed(ERROR_PATH_NOT_FOUND);
    if (const CSysResult written =
            WriteProfileLine(m_file.c_str(), kRenameSection, shortTarget.c_str(), nullptr);
        !written)
        return written;
    if (!fileWasThere && ReadProfileSection(m_file.c_str(), kRenameSection).empty()) {
        // Only the empty [Rename] section is left. Should the file stay, the
        // next start finds nothing in it to do: the line is withdrawn all the same.
        const std::vector<std::string> names = ReadProfileSectionNames(m_file.c_str());
        if (names.size() == 1 && m_rules.EqualNoCase(names[0].c_str(), kRenameSection))
            static_cast<void>(DeleteFileAt(m_file.c_str()));
    }
    return CSysResult();
}

} // namespace vt
