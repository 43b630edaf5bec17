#include "platform/log_file.h"

#include "platform/files.h"
#include "platform/handles.h"
#include "platform/path_parts.h"
#include "platform/text.h"

namespace vt {

namespace {

constexpr char kAsideSuffix[] = ".old";

bool IsReadOnly(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// True when path exists and its last byte is not a line end.
bool LastLineOpen(const char* path)
{
    CKernelHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    if (SetFilePointer(file.Get(), -1, nullptr, FILE_END) == INVALID_SET_FILE_POINTER)
        return false;  // an empty file
    char last = '\n';
    DWORD read = 0;
    return ReadFile(file.Get(), &last, 1, &read, nullptr) && read == 1 && last != '\n';
}

// The first bytes of the file at path, at most size of them; false when it
// cannot be opened or read.
bool ReadHead(const char* path, size_t size, std::string& head)
{
    head.assign(size, '\0');
    CKernelHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD read = 0;
    if (!file || !ReadFile(file.Get(), &head[0], static_cast<DWORD>(size), &read, nullptr))
        return false;
    head.resize(read);
    return true;
}

std::string Quoted(const char* text)
{
    return std::string("\"") + (text != nullptr ? text : "") + "\"";
}

} // namespace

bool IsLogFileOrNone(const char* path, const char* lead)
{
    WIN32_FIND_DATAA data;
    {
        CFindHandle find(FindFirstFileA(path, &data));
        if (!find)
            return true;
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    if (data.nFileSizeHigh == 0 && data.nFileSizeLow == 0)
        return true;
    const std::string wanted = lead != nullptr ? lead : "";
    std::string head;
    return ReadHead(path, wanted.size(), head) && head == wanted;
}

namespace {

// The bytes text adds to the file at path: each "\n" as CR LF, after a line end
// of its own when the file's last line lacks one (someone else's text, or a
// line cut short, ends the file: the block still starts on a line of its own).
std::string LinesFor(const char* path, const std::string& text)
{
    std::string lines;
    lines.reserve(2 + text.size() + text.size() / 16);
    if (LastLineOpen(path))
        lines += "\r\n";
    for (char c : text) {
        if (c == '\n')
            lines += '\r';
        lines += c;
    }
    return lines;
}

// AppendLogText's work, flushed or not; ERROR_SUCCESS or why it failed.
DWORD AppendLines(const char* path, const std::string& text, bool flush)
{
    if (path == nullptr || path[0] == '\0')
        return ERROR_INVALID_NAME;
    // Windows refuses to open a read-only file for writing; a system that would
    // not (or an administrator's rights) must not write a record made read-only.
    if (IsReadOnly(path))
        return ERROR_ACCESS_DENIED;
    const std::string lines = LinesFor(path, text);
    SetLastError(ERROR_SUCCESS);
    if (AppendToEnd(path, lines.data(), static_cast<DWORD>(lines.size()), flush))
        return ERROR_SUCCESS;
    // A write that stopped short without a word from the system: the volume is full.
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : ERROR_DISK_FULL;
}

} // namespace

bool AppendLogText(const char* path, const std::string& text)
{
    return AppendLines(path, text, false) == ERROR_SUCCESS;
}

DWORD AppendLogTextFlushed(const char* path, const std::string& text)
{
    return AppendLines(path, text, true);
}

bool CutLogTo(const char* path, ULONGLONG size)
{
    CKernelHandle file(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && SeekFileTo(file.Get(), size) && SetEndOfFile(file.Get()) != FALSE;
}

bool MakeRoomInLog(const char* path, DWORD limit, const char* lead)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    WIN32_FIND_DATAA data;
    {
        CFindHandle find(FindFirstFileA(path, &data));
        if (!find)
            return true;
    }
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        !IsLogFileOrNone(path, lead))
        return false;
    {
        // A record its folder or its rights keep from being written is skipped
        // whatever its size.
        CKernelHandle file(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return false;
    }
    if (data.nFileSizeHigh == 0 && data.nFileSizeLow <= limit)
        return true;
    const std::string aside = std::string(path) + kAsideSuffix;
    // The generation it replaces must be a record too: path.old may be anyone's.
    if (aside.size() >= MAX_PATH || IsReadOnly(aside.c_str()) ||
        !IsLogFileOrNone(aside.c_str(), lead))
        return false;
    // MoveFileA never replaces a file, and MoveFileExA is missing on Windows 9x.
    if (PathExists(aside.c_str()) && !DeleteFileA(aside.c_str()))
        return false;
    return MoveFileA(path, aside.c_str()) != FALSE;
}

bool PutRolledLogBack(const char* path)
{
    if (path == nullptr || path[0] == '\0' || PathExists(path))
        return false;
    const std::string aside = std::string(path) + kAsideSuffix;
    return PathExists(aside.c_str()) && MoveFileA(aside.c_str(), path) != FALSE;
}

std::string LogWriteProblem(const char* path, DWORD limit, const char* lead)
{
    if (path == nullptr || path[0] == '\0')
        return std::string();
    const CCharRules rules;
    const std::string folder = FolderOf(path, rules);
    const DWORD folderAttributes = GetFileAttributesA(folder.c_str());
    if (!folder.empty() && (folderAttributes == INVALID_FILE_ATTRIBUTES ||
                            (folderAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0))
        return "its folder " + folder + " is missing";
    WIN32_FIND_DATAA data;
    {
        CFindHandle find(FindFirstFileA(path, &data));
        if (!find) {
            if (folderAttributes != INVALID_FILE_ATTRIBUTES &&
                (folderAttributes & FILE_ATTRIBUTE_READONLY) != 0)
                return "its folder " + folder + " is read-only";
            return std::string();
        }
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return "it is a folder";
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
        return "the file is read-only";
    if (!IsLogFileOrNone(path, lead))
        return "the file is not a run record (it does not begin with " + Quoted(lead) +
               "), and is left alone";
    {
        CKernelHandle file(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return "the file cannot be opened for writing";
    }
    if (data.nFileSizeHigh == 0 && data.nFileSizeLow <= limit)
        return std::string();
    const std::string over = "it is larger than " + std::to_string(limit) + " bytes";
    const std::string aside = std::string(path) + kAsideSuffix;
    if (aside.size() >= MAX_PATH)
        return over + " and " + aside + " would be too long a path";
    if (IsReadOnly(aside.c_str()))
        return over + " and " + aside +
               ", which the roll-over replaces, is read-only";
    if (!IsLogFileOrNone(aside.c_str(), lead))
        return over + " and " + aside +
               ", which the roll-over would replace, is not a run record (it does not begin "
               "with " + Quoted(lead) + ")";
    if (folderAttributes != INVALID_FILE_ATTRIBUTES &&
        (folderAttributes & FILE_ATTRIBUTE_READONLY) != 0)
        return over + " and its folder " + folder +
               " is read-only, so it cannot be rolled aside";
    return std::string();
}

std::string LocalTimeStamp()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[32];
    if (!FormatText(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth,
                    now.wDay, now.wHour, now.wMinute, now.wSecond))
        return std::string();
    return text;
}

} // namespace vt
