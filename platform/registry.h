// Registry access: keys are owned by CRegKey, texts are read into sized buffers.
// A size is always the buffer's size in bytes, terminating zero included.
#pragma once

#include <windows.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/system_error.h"

namespace vt {

// Opens root\subkey with the given access; an invalid owner when that fails,
// and then error, unless null, receives the system's code.
CRegKey OpenRegKey(HKEY root, const char* subkey, REGSAM access, DWORD* error = nullptr);

// The first of several keys that opens, and which one it was.
struct CFirstRegKey {
    CRegKey key;
    const char* subkey = nullptr;  // null when none opened
    size_t index = 0;
};
CFirstRegKey OpenFirstRegKey(HKEY root, std::initializer_list<const char*> subkeys,
                             REGSAM access);

enum class RegRead {
    Ok,
    Absent,   // no such value, or the key cannot be read
    TooLong,  // the text and its terminating zero do not fit the buffer
};

// Reads a value (name "" is the default value) as text into buffer, whatever its
// type; a text of size - 1 characters fits. The buffer always ends in a zero, and
// is empty unless the result is Ok. error, unless null, receives the system's
// code of a value that could not be read (ERROR_FILE_NOT_FOUND: there is none,
// ERROR_ACCESS_DENIED: it may not be read), else ERROR_SUCCESS.
RegRead ReadRegText(HKEY key, const char* name, char* buffer, DWORD size,
                    DWORD* error = nullptr);

// A value's bytes exactly as stored, through the Unicode functions: on the NT
// family the ANSI ones turn the texts of a value into the ANSI code page and
// back, which changes whatever that code page cannot hold. For a value other
// programs share, such as the restart's pending moves. Names are plain ASCII.
// Fails with the system's code (ERROR_FILE_NOT_FOUND: there is no such value).
CSysResult ReadRegBytes(HKEY key, const wchar_t* name, DWORD& type, std::vector<BYTE>& data);
CSysResult WriteRegBytes(HKEY key, const wchar_t* name, DWORD type, const std::vector<BYTE>& data);
CSysResult DeleteRegValue(HKEY key, const char* name);

// Writes the key's default value as REG_SZ; true on success.
[[nodiscard]] bool WriteRegDefaultText(HKEY key, const char* text);

// The number of direct subkeys (0 when it cannot be asked).
DWORD CountRegSubkeys(HKEY key);

// The name of subkey number index; false (buffer empty) when there is none or it
// does not fit.
bool EnumRegSubkey(HKEY key, DWORD index, char* buffer, DWORD size);

} // namespace vt
