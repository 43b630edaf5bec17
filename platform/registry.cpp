#include "platform/registry.h"

#include <cstring>

namespace vt {

CRegKey OpenRegKey(HKEY root, const char* subkey, REGSAM access)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subkey, 0, access, &key) != ERROR_SUCCESS)
        return CRegKey();
    return CRegKey(key);
}

bool ReadRegText(HKEY key, const char* name, char* buffer, DWORD size)
{
    if (buffer == nullptr || size == 0)
        return false;
    std::memset(buffer, 0, size);
    // One byte is kept back so that data stored without a terminating zero still end in one.
    DWORD bytes = size - 1;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) !=
        ERROR_SUCCESS) {
        buffer[0] = '\0';
        return false;
    }
    buffer[bytes < size ? bytes : size - 1] = '\0';
    return true;
}

bool WriteRegDefaultText(HKEY key, const char* text)
{
    const DWORD bytes = static_cast<DWORD>(std::strlen(text) + 1);
    return RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) ==
           ERROR_SUCCESS;
}

DWORD CountRegSubkeys(HKEY key)
{
    DWORD count = 0;
    if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return 0;
    return count;
}

bool EnumRegSubkey(HKEY key, DWORD index, char* buffer, DWORD size)
{
    if (buffer == nullptr || size == 0)
        return false;
    buffer[0] = '\0';
    if (RegEnumKeyA(key, index, buffer, size) != ERROR_SUCCESS) {
        buffer[0] = '\0';
        return false;
    }
    buffer[size - 1] = '\0';
    return true;
}

} // namespace vt
