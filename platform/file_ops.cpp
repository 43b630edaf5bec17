#include "platform/file_ops.h"

#include <cstring>

#include "platform/files.h"
#include "platform/handles.h"
#include "platform/profile.h"
#include "platform/system_function.h"

namespace vt {

namespace {

FileOperationObserver g_observer = nullptr;
FileOperationFailure g_failure = nullptr;

CSysResult Observed(const CSysResult& result, const char* operation, const char* path)
{
    if (g_observer != nullptr)
        g_observer(operation, path);
    return result;
}

// The error a test makes the operation fail with; 0: the operation is made.
DWORD Injected(const char* operation, const char* path)
{
    return g_failure != nullptr ? g_failure(operation, path) : 0;
}

// The operation's result: the injected failure, or the system's call made.
// call gives the result itself, so that it can take the system's code before
// anything after the call changes it.
template <typename Call>
CSysResult Made(const char* operation, const char* path, Call call)
{
    if (const DWORD error = Injected(operation, path); error != 0)
        return Observed(CSysResult::Failed(error), operation, path);
    return Observed(call(), operation, path);
}

} // namespace

void SetFileOperationObserver(FileOperationObserver observer)
{
    g_observer = observer;
}

void SetFileOperationFailure(FileOperationFailure failure)
{
    g_failure = failure;
}

CSysResult CopyFileTo(const char* source, const char* destination, bool failIfExists)
{
    const BOOL failIfThere = failIfExists ? TRUE : FALSE;
    return Made("CopyFileA", destination, [&] {
        return CSysResult::Of(CopyFileA(source, destination, failIfThere) != FALSE);
    });
}

CSysResult MoveFileTo(const char* source, const char* destination)
{
    return Made("MoveFileA", destination,
                [&] { return CSysResult::Of(MoveFileA(source, destination) != FALSE); });
}

CSysResult MoveFileWithFlags(const char* source, const char* destination, DWORD flags)
{
    // A delete at the restart has no destination: the path it changes is the source.
    return Made("MoveFileExA", destination != nullptr ? destination : source,
                [&] { return CSysResult::Of(MoveFileExA(source, destination, flags) != FALSE); });
}

CSysResult DeleteFileAt(const char* path)
{
    return Made("DeleteFileA", path,
                [&] { return CSysResult::Of(DeleteFileA(path) != FALSE); });
}

CSysResult MakeFolderAt(const char* path)
{
    return Made("CreateDirectoryA", path,
                [&] { return CSysResult::Of(CreateDirectoryA(path, nullptr) != FALSE); });
}

CSysResult RemoveFolderAt(const char* path)
{
    return Made("RemoveDirectoryA", path,
                [&] { return CSysResult::Of(RemoveDirectoryA(path) != FALSE); });
}

CSysResult SetAttributesAt(const char* path, DWORD attributes)
{
    return Made("SetFileAttributesA", path,
                [&] { return CSysResult::Of(SetFileAttributesA(path, attributes) != FALSE); });
}

CSysResult LinkFileTo(const char* existing, const char* link)
{
    using CreateHardLinkFn = BOOL(WINAPI*)(LPCSTR, LPCSTR, LPSECURITY_ATTRIBUTES);
    // Looked up once: kernel32 stays loaded for the life of the process.
    static const auto createHardLink = Kernel32Function<CreateHardLinkFn>("CreateHardLinkA");
    return Made("CreateHardLinkA", link, [&] {
        return createHardLink == nullptr
                   ? CSysResult::Failed(ERROR_CALL_NOT_IMPLEMENTED)
                   : CSysResult::Of(createHardLink(link, existing, nullptr) != FALSE);
    });
}

CSysResult WriteProfileLine(const char* file, const char* section, const char* key,
                            const char* value)
{
    return Made("WritePrivateProfileStringA", file, [&] {
        const CSysResult written = CSysResult::Of(WriteProfileText(file, section, key, value));
        // Flushed at once: a line that stays in the system's cache does nothing at a restart.
        FlushProfile(file);
        return written;
    });
}

CSysResult AppendToFile(const char* path, const char* text)
{
    const DWORD size = static_cast<DWORD>(std::strlen(text));
    return Made("AppendToFile", path,
                [&] { return CSysResult::Of(AppendToEnd(path, text, size, true)); });
}

} // namespace vt
