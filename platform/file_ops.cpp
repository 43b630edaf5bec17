#include "platform/file_ops.h"

#include <cstring>

#include "platform/files.h"
#include "platform/handles.h"
#include "platform/profile.h"
#include "platform/system_function.h"

namespace vt {

namespace {

FileOperationObserver g_observer = nullptr;

CSysResult Observed(const CSysResult& result, const char* operation, const char* path)
{
    if (g_observer != nullptr)
        g_observer(operation, path);
    return result;
}

} // namespace

void SetFileOperationObserver(FileOperationObserver observer)
{
    g_observer = observer;
}

CSysResult CopyFileTo(const char* source, const char* destination, bool failIfExists)
{
    const BOOL failIfThere = failIfExists ? TRUE : FALSE;
    return Observed(CSysResult::Of(CopyFileA(source, destination, failIfThere) != FALSE),
                    "CopyFileA", destination);
}

CSysResult MoveFileTo(const char* source, const char* destination)
{
    return Observed(CSysResult::Of(MoveFileA(source, destination) != FALSE), "MoveFileA",
                    destination);
}

CSysResult MoveFileWithFlags(const char* source, const char* destination, DWORD flags)
{
    return Observed(CSysResult::Of(MoveFileExA(source, destination, flags) != FALSE),
                    "MoveFileExA", destination);
}

CSysResult DeleteFileAt(const char* path)
{
    return Observed(CSysResult::Of(DeleteFileA(path) != FALSE), "DeleteFileA", path);
}

CSysResult LinkFileTo(const char* existing, const char* link)
{
    using CreateHardLinkFn = BOOL(WINAPI*)(LPCSTR, LPCSTR, LPSECURITY_ATTRIBUTES);
    const auto createHardLink = Kernel32Function<CreateHardLinkFn>("CreateHardLinkA");
    const CSysResult linked = createHardLink == nullptr
                                  ? CSysResult::Failed(ERROR_CALL_NOT_IMPLEMENTED)
                                  : CSysResult::Of(createHardLink(link, existing, nullptr) != FALSE);
    return Observed(linked, "CreateHardLinkA", link);
}

bool NothingHoldsAgainstRemoval(const char* path)
{
    const CKernelHandle file(CreateFileA(path, DELETE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.IsValid();
}

CSysResult WriteProfileLine(const char* file, const char* section, const char* key,
                            const char* value)
{
    const CSysResult written = CSysResult::Of(WriteProfileText(file, section, key, value));
    // Flushed at once: a line that stays in the system's cache does nothing at a restart.
    FlushProfile(file);
    return Observed(written, "WritePrivateProfileStringA", file);
}

CSysResult AppendToFile(const char* path, const char* text)
{
    const DWORD size = static_cast<DWORD>(std::strlen(text));
    return Observed(CSysResult::Of(AppendToEnd(path, text, size, true)), "AppendToFile", path);
}

} // namespace vt
