#include "common/run_log.h"

#include <cstring>

#include "common/control_file.h"
#include "common/program_switches.h"
#include "platform/files.h"
#include "platform/log_file.h"
#include "platform/path_parts.h"
#include "platform/text.h"

namespace vt {

namespace {

constexpr size_t kValueSize = 1024;
constexpr DWORD kFolderSize = MAX_PATH;
constexpr char kWindowsMacro[] = "%WINDIR%";
constexpr char kTempMacro[] = "%TEMP%";

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// A folder the system names, without a trailing '\'; empty when it cannot be had.
std::string SystemFolder(bool temp, const CCharRules& rules)
{
    char folder[kFolderSize] = {};
    const DWORD n = temp ? GetTempPathA(kFolderSize, folder)
                         : GetWindowsDirectoryA(folder, kFolderSize);
    if (n == 0 || n >= kFolderSize)
        return std::string();
    return FolderWithoutSeparator(std::string(folder, n), rules);
}

bool IsFullPath(const std::string& path)
{
    return (path.size() >= 2 && path[1] == ':') || (!path.empty() && path[0] == '\\');
}

} // namespace

std::string ResolveLogFilePath(const std::string& value, const std::string& controlDir,
                               const CCharRules& rules)
{
    if (value.empty())
        return std::string();
    std::string path;
    if (StartsWith(value, kWindowsMacro) || StartsWith(value, kTempMacro)) {
        const bool temp = StartsWith(value, kTempMacro);
        const std::string folder = SystemFolder(temp, rules);
        if (folder.empty())
            return std::string();
        path = folder + value.substr(std::strlen(temp ? kTempMacro : kWindowsMacro));
    } else if (IsFullPath(value)) {
        path = value;
    } else {
        if (controlDir.empty())
            return std::string();
        path = controlDir + "\\" + value;
    }
    if (path.size() >= MAX_PATH)
        return std::string();
    return path;
}

std::string SystemWindowsFolder(const CCharRules& rules)
{
    return SystemFolder(false, rules);
}

void MarkRecordStopped()
{
    SetEnvironmentVariableA(kRecordStoppedVariable, "1");
}

void ClearRecordStopped()
{
    SetEnvironmentVariableA(kRecordStoppedVariable, nullptr);
}

bool RecordStopped()
{
    char value[4];
    return GetEnvironmentVariableA(kRecordStoppedVariable, value, sizeof value) != 0;
}

void MarkRecordHead(ULONGLONG before, ULONGLONG after)
{
    const std::string value = std::to_string(before) + " " + std::to_string(after);
    SetEnvironmentVariableA(kRecordHeadVariable, value.c_str());
}

void ClearRecordHead()
{
    SetEnvironmentVariableA(kRecordHeadVariable, nullptr);
}

namespace {

// The two sizes MarkRecordHead gave; false when none (or not of its form).
bool ReadRecordHead(ULONGLONG& before, ULONGLONG& after)
{
    char value[64] = {};
    const DWORD n = GetEnvironmentVariableA(kRecordHeadVariable, value, sizeof value);
    if (n == 0 || n >= sizeof value)
        return false;
    const std::string text(value, n);
    const size_t blank = text.find(' ');
    return blank != std::string::npos && ParseNumber(text.substr(0, blank), 10, before) &&
           ParseNumber(text.substr(blank + 1), 10, after) && before < after;
}

} // namespace

bool TakeBackRecordHead(const std::string& path)
{
    ULONGLONG before = 0;
    ULONGLONG after = 0;
    CFileStamp now;
    if (!ReadRecordHead(before, after) || !ReadFileStamp(path.c_str(), now) || now.size != after)
        return false;
    // The head starts with the block's first words, after a line end the
    // program may have put first.
    std::string head;
    if (!ReadBytesAt(path.c_str(), before, 2 + std::strlen(kRecordLead), head))
        return false;
    const size_t at = head.compare(0, 2, "\r\n") == 0 ? 2 : 0;
    if (head.compare(at, std::strlen(kRecordLead), kRecordLead) != 0)
        return false;
    if (!CutLogTo(path.c_str(), before))
        return false;
    ClearRecordHead();
    return true;
}

std::string LogFilePath(const CControlReader& control, const CCharRules& rules)
{
    // The program's /log wins over the control file.
    const std::string switched = LogFileSwitch();
    if (!switched.empty())
        return switched.size() < MAX_PATH ? switched : std::string();
    if (control.File().empty())
        return std::string();
    const CControlValue value = control.Read(ControlKey::LogFile, "", kValueSize);
    if (value.text.empty() || !value.fits)
        return std::string();
    return ResolveLogFilePath(value.text, FolderOf(control.File(), rules), rules);
}

bool MakeRoomInRecord(const std::string& path)
{
    return MakeRoomInLog(path.c_str(), kLogRollSize, kRecordLead);
}

std::string RecordWriteProblem(const std::string& path)
{
    return LogWriteProblem(path.c_str(), kLogRollSize, kRecordLead);
}

void AppendToLog(const std::string& path, const std::string& text)
{
    // The record tells of the run and never changes its course: a record that
    // cannot be written is not written, and the run goes on.
    if (!path.empty())
        static_cast<void>(AppendLogText(path.c_str(), text));
}

} // namespace vt
