#include "platform/file_ops.h"

#include <cstring>

#include "platform/files.h"
#include "platform/profile.h"

namespace vt {

namespace {

FileOperationObserver g_observer = nullptr;

bool Observed(bool done, const char* operation, const char* path)
{
    if (g_observer != nullptr) {
        const DWORD error = GetLastError();
        g_observer(operation, path);
        SetLastError(error);
    }
    return done;
}

} // namespace

void SetFileOperationObserver(FileOperationObserver observer)
{
    g_observer = observer;
}

bool CopyFileTo(const char* source, const char* destination, bool failIfExists)
{
    return Observed(CopyFileA(source, destination, failIfExists ? TRUE : FALSE) != FALSE,
                    "CopyFileA", destination);
}

bool MoveFileTo(const char* source, const char* destination)
{
    return Observed(MoveFileA(source, destination) != FALSE, "MoveFileA", destination);
}

bool MoveFileWithFlags(const char* source, const char* destination, DWORD flags)
{
    return Observed(MoveFileExA(source, destination, flags) != FALSE, "MoveFileExA", destination);
}

bool DeleteFileAt(const char* path)
{
    return Observed(DeleteFileA(path) != FALSE, "DeleteFileA", path);
}

bool WriteProfileLine(const char* file, const char* section, const char* key, const char* value)
{
    const bool written = WriteProfileText(file, section, key, value);
    // Flushed at once: a line that stays in the system's cache does nothing at a restart.
    FlushProfile(file);
    return Observed(written, "WritePrivateProfileStringA", file);
}

bool AppendToFile(const char* path, const char* text)
{
    const DWORD size = static_cast<DWORD>(std::strlen(text));
    return Observed(AppendToEnd(path, text, size, true), "AppendToFile", path);
}

} // namespace vt
