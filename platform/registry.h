// Registry access: keys are owned by CRegKey, texts are read into sized buffers.
#pragma once

#include <windows.h>

#include "platform/handles.h"

namespace vt {

// Opens root\subkey with the given access; an invalid owner when that fails.
CRegKey OpenRegKey(HKEY root, const char* subkey, REGSAM access);

// Reads a value (name "" is the default value) as text into buffer, whatever its
// type. The text is always zero-terminated. False when the value is absent or its
// data do not fit in size - 1 bytes (the buffer is then empty).
bool ReadRegText(HKEY key, const char* name, char* buffer, DWORD size);

// Writes the key's default value as REG_SZ; true on success.
bool WriteRegDefaultText(HKEY key, const char* text);

// The number of direct subkeys (0 when it cannot be asked).
DWORD CountRegSubkeys(HKEY key);

// The name of subkey number index; false (buffer empty) when there is none or it
// does not fit.
bool EnumRegSubkey(HKEY key, DWORD index, char* buffer, DWORD size);

} // namespace vt
