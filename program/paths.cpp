#include "program/paths.h"

#include <cstring>

#include "platform/handles.h"
#include "platform/text.h"

namespace vt {

bool MakeControlFilePath(const char* programPath, char* out, size_t outSize)
{
    if (!CopyText(out, outSize, programPath))
        return false;
    const size_t len = std::strlen(out);
    size_t dot = len;  // the position of the '.' whose extension is replaced
    if (len >= 4 && out[len - 4] == '.') {
        dot = len - 4;
    } else if (const char* last = std::strrchr(out, '.')) {
        dot = static_cast<size_t>(last - out);
    }
    if (dot == len)
        return true;
    out[dot + 1] = '\0';
    if (!AppendText(out, outSize, "ini")) {
        out[0] = '\0';
        return false;
    }
    return true;
}

CControlFileState ControlFileState(const char* path)
{
    CControlFileState found;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return found;
        found.state = ControlFile::Unreadable;
        found.error = error;
        return found;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        found.state = ControlFile::Unreadable;
        found.error = ERROR_ACCESS_DENIED;  // what opening a folder as a file gives
        return found;
    }
    CKernelHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        found.state = ControlFile::Unreadable;
        found.error = GetLastError();
        return found;
    }
    found.state = ControlFile::Readable;
    return found;
}

} // namespace vt
