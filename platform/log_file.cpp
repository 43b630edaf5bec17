#include "platform/log_file.h"

#include "platform/files.h"
#include "platform/handles.h"
#include "platform/text.h"

namespace vt {

namespace {

constexpr char kAsideSuffix[] = ".old";

} // namespace

bool AppendLogText(const char* path, const std::string& text)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    // Windows refuses to open a read-only file for writing; a system that would
    // not (or an administrator's rights) must not write a record made read-only.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return false;
    std::string lines;
    lines.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            lines += '\r';
        lines += c;
    }
    return AppendToEnd(path, lines.data(), static_cast<DWORD>(lines.size()), false);
}

void RollLogAside(const char* path, DWORD limit)
{
    if (path == nullptr || path[0] == '\0')
        return;
    WIN32_FIND_DATAA data;
    {
        CFindHandle find(FindFirstFileA(path, &data));
        if (!find)
            return;
    }
    if (data.nFileSizeHigh == 0 && data.nFileSizeLow <= limit)
        return;
    const std::string aside = std::string(path) + kAsideSuffix;
    if (aside.size() >= MAX_PATH)
        return;
    // MoveFileA never replaces a file, and MoveFileExA is missing on Windows 9x.
    DeleteFileA(aside.c_str());
    MoveFileA(path, aside.c_str());
}

std::string LocalTimeStamp()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[32];
    FormatText(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth,
               now.wDay, now.wHour, now.wMinute, now.wSecond);
    return text;
}

} // namespace vt
