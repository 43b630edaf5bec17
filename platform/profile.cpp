#include "platform/profile.h"

#include <cstring>
#include <vector>

namespace vt {

namespace {

// The texts of a list that fill writes into a buffer of the size it is given,
// each ended by a zero and the list by one more; the buffer grows for as long
// as the list was cut short.
template <typename Fill>
std::vector<std::string> ReadProfileList(const Fill& fill)
{
    // Windows 95 takes no buffer larger than 32767 for the functions that fill lists.
    constexpr DWORD kLargestSize = 32767;
    std::vector<char> buffer;
    for (DWORD size = 4096;; size = size * 2 < kLargestSize ? size * 2 : kLargestSize) {
        buffer.assign(size, '\0');
        const DWORD n = fill(buffer.data(), size);
        // size - 2 means the list was cut short: try again with more room.
        if (n < size - 2 || size == kLargestSize)
            break;
    }
    buffer[buffer.size() - 1] = '\0';
    buffer[buffer.size() - 2] = '\0';
    std::vector<std::string> items;
    for (const char* p = buffer.data(); *p != '\0'; p += std::strlen(p) + 1)
        items.emplace_back(p);
    return items;
}

} // namespace

DWORD ReadProfileText(const char* file, const char* section, const char* key,
                      const char* defaultValue, char* buffer, DWORD size, bool* fits)
{
    if (fits != nullptr)
        *fits = true;
    if (buffer == nullptr || size == 0)
        return 0;
    buffer[0] = '\0';
    if (fits != nullptr) {
        // One byte more than the caller's buffer tells a value that just fills it
        // from one that was cut.
        std::vector<char> wide(static_cast<size_t>(size) + 1, '\0');
        const DWORD n = ReadProfileText(file, section, key, defaultValue, wide.data(), size + 1);
        *fits = n < size;
        const DWORD kept = n < size ? n : size - 1;
        std::memcpy(buffer, wide.data(), kept);
        buffer[kept] = '\0';
        return kept;
    }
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

std::vector<std::pair<std::string, std::string>> ReadProfileSection(const char* file,
                                                                    const char* section)
{
    std::vector<std::pair<std::string, std::string>> lines;
    if (file == nullptr || file[0] == '\0')
        return lines;
    const auto fill = [&](char* buffer, DWORD size) {
        return GetPrivateProfileSectionA(section, buffer, size, file);
    };
    for (const std::string& line : ReadProfileList(fill)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            lines.emplace_back(line, std::string());
        else
            lines.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    return lines;
}

std::vector<std::string> ReadProfileSectionNames(const char* file)
{
    return ReadProfileList([&](char* buffer, DWORD size) {
        return GetPrivateProfileSectionNamesA(buffer, size, file);
    });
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
