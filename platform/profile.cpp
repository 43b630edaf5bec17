#include "platform/profile.h"

namespace vt {

DWORD ReadProfileText(const char* file, const char* section, const char* key,
                      const char* defaultValue, char* buffer, DWORD size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    buffer[0] = '\0';
    // Without a file name Windows would read its own win.ini instead.
    if (file == nullptr || file[0] == '\0') {
        if (defaultValue == nullptr || lstrlenA(defaultValue) >= static_cast<int>(size))
            return 0;
        lstrcpyA(buffer, defaultValue);
        return static_cast<DWORD>(lstrlenA(buffer));
    }
    const DWORD n = GetPrivateProfileStringA(section, key, defaultValue, buffer, size, file);
    buffer[size - 1] = '\0';
    return n < size ? n : size - 1;
}

int ReadProfileInt(const char* file, const char* section, const char* key, int defaultValue)
{
    if (file == nullptr || file[0] == '\0')
        return defaultValue;
    return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, file));
}

bool WriteProfileText(const char* file, const char* section, const char* key, const char* value)
{
    return WritePrivateProfileStringA(section, key, value, file) != FALSE;
}

void FlushProfile(const char* file)
{
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, file);
}

} // namespace vt
