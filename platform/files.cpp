#include "platform/files.h"

#include <climits>
#include <cstring>

#include "platform/file_set.h"
#include "platform/handles.h"
#include "platform/path_parts.h"

namespace vt {

bool PathExists(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    WIN32_FIND_DATAA data;
    CFindHandle find(FindFirstFileA(path, &data));
    return find.IsValid();
}

CFileStamp StampOfFound(const WIN32_FIND_DATAA& data)
{
    CFileStamp stamp;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return stamp;
    stamp.size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.lastWrite = (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                      data.ftLastWriteTime.dwLowDateTime;
    return stamp;
}

bool ReadFileStamp(const char* path, CFileStamp& stamp)
{
    stamp = CFileStamp();
    if (path == nullptr || path[0] == '\0' || std::strpbrk(path, "*?") != nullptr)
        return false;
    WIN32_FIND_DATAA data;
    CFindHandle find(FindFirstFileA(path, &data));
    if (!find.IsValid() || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    stamp = StampOfFound(data);
    return true;
}

bool ReadWholeFile(const char* path, DWORD maxSize, std::string& text)
{
    text.clear();
    CKernelHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    DWORD high = 0;
    const DWORD size = GetFileSize(file.Get(), &high);
    if ((size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) || high != 0 || size > maxSize)
        return false;
    text.assign(size, '\0');
    DWORD done = 0;
    while (done < size) {
        DWORD n = 0;
        if (!ReadFile(file.Get(), &text[done], size - done, &n, nullptr) || n == 0) {
            text.clear();
            return false;
        }
        done += n;
    }
    return true;
}

bool SeekFileTo(HANDLE file, ULONGLONG offset)
{
    LONG high = static_cast<LONG>(offset >> 32);
    SetLastError(NO_ERROR);
    const DWORD low =
        SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
    return low != INVALID_SET_FILE_POINTER || GetLastError() == NO_ERROR;
}

bool ReadBytesAt(const char* path, ULONGLONG offset, DWORD size, std::string& bytes)
{
    bytes.clear();
    CKernelHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file || !SeekFileTo(file.Get(), offset))
        return false;
    bytes.assign(size, '\0');
    DWORD read = 0;
    if (!ReadFile(file.Get(), &bytes[0], size, &read, nullptr)) {
        bytes.clear();
        return false;
    }
    bytes.resize(read);
    return true;
}

bool AppendToEnd(const char* path, const char* data, DWORD size, bool flush)
{
    CKernelHandle file(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    DWORD written = 0;
    return SetFilePointer(file.Get(), 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
           WriteFile(file.Get(), data, size, &written, nullptr) && written == size &&
           (!flush || FlushFileBuffers(file.Get()));
}

std::string ShortPath(const std::string& path)
{
    char shortPath[MAX_PATH];
    const DWORD n = GetShortPathNameA(path.c_str(), shortPath, sizeof shortPath);
    return n > 0 && n < sizeof shortPath ? std::string(shortPath, n) : std::string();
}

std::string FullPath(const std::string& path)
{
    if (path.empty())
        return std::string();
    char full[MAX_PATH];
    char* name = nullptr;
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, &name);
    return n > 0 && n < sizeof full ? std::string(full, n) : std::string();
}

std::string NormalFolder(const std::string& folder, const CCharRules& rules)
{
    const std::string spelled = WithOneSeparator(folder.c_str(), rules);
    if (spelled.empty())
        return spelled;
    // Longer than any folder a file of the update may be placed in.
    constexpr DWORD kFullSize = 4096;
    std::string full(kFullSize, '\0');
    char* name = nullptr;
    const DWORD n = GetFullPathNameA(spelled.c_str(), kFullSize, &full[0], &name);
    if (n == 0 || n >= kFullSize)
        return spelled;
    full.resize(n);
    full = WithOneSeparator(full.c_str(), rules);
    // A drive's root keeps its separator: "C:" alone would name the drive's
    // current folder.
    const bool root = full.size() == 3 && full[1] == ':';
    return root ? full : FolderWithoutSeparator(full, rules);
}

bool SameFile(const std::string& a, const std::string& b, const CCharRules& rules)
{
    return !a.empty() && !b.empty() && CFileSet({b}, rules).Holds(a);
}

namespace {

// Asks for no access, so that a file another program holds without sharing
// can still be told.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info)
{
    const CKernelHandle file(CreateFileA(path.c_str(), 0,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.IsValid() && GetFileInformationByHandle(file.Get(), &info) != FALSE;
}

} // namespace

bool SameFileObject(const std::string& a, const std::string& b)
{
    BY_HANDLE_FILE_INFORMATION first = {};
    BY_HANDLE_FILE_INFORMATION second = {};
    return FileIdentity(a, first) && FileIdentity(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

bool IsInFolder(const std::string& path, const std::string& folder, const CCharRules& rules)
{
    if (folder.empty())
        return false;
    const CFileSet set({folder}, rules);
    std::string at = NormalFolder(path, rules);
    // Each step up is shorter than the one before: the walk ends at the root.
    for (;;) {
        if (set.Holds(at))
            return true;
        std::string up;
        if (!GetFolderOf(at.c_str(), rules, up))
            return false;
        up = FolderWithoutSeparator(up, rules);
        if (up.size() == 2 && up[1] == ':')
            up += '\\';
        if (up.size() >= at.size())
            return false;
        at = up;
    }
}

bool GetModulePath(HMODULE module, char* buffer, DWORD size)
{
    if (buffer == nullptr || size == 0)
        return false;
    buffer[0] = '\0';
    const DWORD n = GetModuleFileNameA(module, buffer, size);
    // A result of size characters means the path was cut short.
    if (n == 0 || n >= size) {
        buffer[0] = '\0';
        return false;
    }
    buffer[n] = '\0';
    return true;
}

bool WriteFileFrom(const char* path, const std::string& text, size_t from)
{
    if (from > text.size() || text.size() > static_cast<size_t>(LONG_MAX))
        return false;
    CKernelHandle file(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    // The file takes its new length first, the only step that needs room on the
    // disk: on a full disk it fails with every byte still as it was, never with
    // the old bytes half overwritten by the shifted ones.
    const auto seek = [&file](size_t at) {
        return SetFilePointer(file.Get(), static_cast<LONG>(at), nullptr, FILE_BEGIN) !=
               INVALID_SET_FILE_POINTER;
    };
    if (!seek(text.size()) || !SetEndOfFile(file.Get()) || !seek(from))
        return false;
    const DWORD size = static_cast<DWORD>(text.size() - from);
    DWORD written = 0;
    return (size == 0 || (WriteFile(file.Get(), text.data() + from, size, &written, nullptr) &&
                          written == size)) &&
           FlushFileBuffers(file.Get());
}

bool MakeFolderPath(const std::string& folder, const CCharRules& rules)
{
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::string parent = FolderOf(FolderWithoutSeparator(folder, rules), rules);
    // "C:" and "\\server" end the climb: neither is a folder to make.
    const bool top = parent.empty() || (parent.size() == 2 && parent[1] == ':') ||
                     parent.find_first_not_of('\\') == std::string::npos;
    if (!top && parent.size() < folder.size() && !MakeFolderPath(parent, rules))
        return false;
    // What the disk holds afterwards answers, not the call: another program
    // may have made the folder in between.
    static_cast<void>(CreateDirectoryA(folder.c_str(), nullptr));
    const DWORD made = GetFileAttributesA(folder.c_str());
    return made != INVALID_FILE_ATTRIBUTES && (made & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool HeldByAnother(const char* path, bool ntPlatform)
{
    const DWORD access = ntPlatform ? DELETE : GENERIC_READ;
    const DWORD share =
        ntPlatform ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : 0;
    const CKernelHandle file(CreateFileA(path, access, share, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    return !file && GetLastError() == ERROR_SHARING_VIOLATION;
}

} // namespace vt
