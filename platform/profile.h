// Reading and writing profile (INI) files through the Windows profile functions.
// Files are always named by full paths.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace vt {

// Reads a value into buffer (size characters, terminating zero included) and returns
// the number of characters placed there. An absent key or file yields a copy of
// defaultValue; a key present with an empty value yields 0. A longer value is cut
// to size - 1 characters; when fits is not null it tells whether the whole value
// was read, which the count alone cannot tell for a value of exactly size - 1.
DWORD ReadProfileText(const char* file, const char* section, const char* key,
                      const char* defaultValue, char* buffer, DWORD size, bool* fits = nullptr);

// Every key=value line of a section, in the file's order, duplicate keys
// included; empty when the section or file is absent.
std::vector<std::pair<std::string, std::string>> ReadProfileSection(const char* file,
                                                                    const char* section);

// The names of the file's sections, in the file's order; empty when it has none
// or cannot be read.
std::vector<std::string> ReadProfileSectionNames(const char* file);

// Creates the file, section or key as needed; true on success.
[[nodiscard]] bool WriteProfileText(const char* file, const char* section, const char* key, const char* value);

// Makes any cached copy of the file reach the disk.
void FlushProfile(const char* file);

} // namespace vt
