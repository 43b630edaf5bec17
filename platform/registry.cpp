#include "platform/registry.h"

#include <cstring>

namespace vt {

CRegKey OpenRegKey(HKEY root, const char* subkey, REGSAM access, DWORD* error)
{
    HKEY key = nullptr;
    const LONG status = RegOpenKeyExA(root, subkey, 0, access, &key);
    if (error != nullptr)
        *error = static_cast<DWORD>(status);
    if (status != ERROR_SUCCESS)
        return CRegKey();
    return CRegKey(key);
}

CFirstRegKey OpenFirstRegKey(HKEY root, std::initializer_list<const char*> subkeys,
                             REGSAM access)
{
    CFirstRegKey first;
    for (const char* subkey : subkeys) {
        first.key = OpenRegKey(root, subkey, access);
        if (first.key) {
            first.subkey = subkey;
            return first;
        }
        ++first.index;
    }
    first.index = 0;
    return first;
}

RegRead ReadRegText(HKEY key, const char* name, char* buffer, DWORD size, DWORD* error)
{
    if (error != nullptr)
        *error = ERROR_SUCCESS;
    if (buffer == nullptr || size == 0)
        return RegRead::Absent;
    std::memset(buffer, 0, size);
    DWORD bytes = size;
    DWORD type = 0;
    const LONG status =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
    if (status == ERROR_MORE_DATA) {
        buffer[0] = '\0';
        return RegRead::TooLong;
    }
    if (status != ERROR_SUCCESS) {
        buffer[0] = '\0';
        if (error != nullptr)
            *error = static_cast<DWORD>(status);
        return RegRead::Absent;
    }
    // Data stored without a terminating zero need one more byte than they take.
    const size_t len = strnlen(buffer, bytes < size ? bytes : size);
    if (len >= size) {
        std::memset(buffer, 0, size);
        return RegRead::TooLong;
    }
    buffer[len] = '\0';
    return RegRead::Ok;
}

CSysResult ReadRegBytes(HKEY key, const wchar_t* name, DWORD& type, std::vector<BYTE>& data)
{
    data.clear();
    // Another program may change the value between asking its size and reading it.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD bytes = 0;
        LONG status = RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes);
        if (status != ERROR_SUCCESS)
            return CSysResult::Failed(static_cast<DWORD>(status));
        data.assign(bytes, 0);
        DWORD size = bytes;
        status = RegQueryValueExW(key, name, nullptr, &type, data.empty() ? nullptr : data.data(),
                                  &size);
        if (status == ERROR_SUCCESS) {
            data.resize(size < bytes ? size : bytes);
            return CSysResult();
        }
        if (status != ERROR_MORE_DATA)
            return CSysResult::Failed(static_cast<DWORD>(status));
    }
    data.clear();
    return CSysResult::Failed(ERROR_MORE_DATA);
}

CSysResult WriteRegBytes(HKEY key, const wchar_t* name, DWORD type, const std::vector<BYTE>& data)
{
    const LONG status = RegSetValueExW(key, name, 0, type, data.empty() ? nullptr : data.data(),
                                       static_cast<DWORD>(data.size()));
    return status == ERROR_SUCCESS ? CSysResult() : CSysResult::Failed(static_cast<DWORD>(status));
}

CSysResult DeleteRegValue(HKEY key, const char* name)
{
    const LONG status = RegDeleteValueA(key, name);
    return status == ERROR_SUCCESS ? CSysResult() : CSysResult::Failed(static_cast<DWORD>(status));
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
