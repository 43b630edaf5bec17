#include "platform/files.h"

#include "platform/handles.h"

namespace vt {

bool PathExists(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    WIN32_FIND_DATAA data;
    CFindHandle find(FindFirstFileA(path, &data));
    return find.IsValid();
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

} // namespace vt
