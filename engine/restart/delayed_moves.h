// The NT family's delayed moves where the system keeps them: values of the
// Session Manager's key under the real HKEY_LOCAL_MACHINE, whatever machine
// root a test gives the run, since the system's own start reads them there.
// Read and written through the registry's Unicode functions (see
// engine/restart/move_value.h for why).
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "platform/handles.h"
#include "platform/system_error.h"

namespace vt {

// A value as stored.
struct CDelayedMoves {
    DWORD type = REG_MULTI_SZ;
    std::vector<BYTE> bytes;
};

// The Session Manager's key with access; an invalid owner when it cannot be
// opened, and then error, unless null, receives the system's code.
CRegKey OpenSessionManager(REGSAM access, DWORD* error = nullptr);

// The value name (kPendingMovesValueW or kPendingMovesValue2W) whole, or the
// system's code (ERROR_FILE_NOT_FOUND: there is none).
CSysResult ReadDelayedMoves(HKEY session, const wchar_t* name, CDelayedMoves& value);

// What a splice leaves of the value's bytes: true when it took pairs out of
// value into kept; false leaves the value as it is.
using DelayedMovesSplice =
    std::function<bool(const std::vector<BYTE>& value, std::vector<BYTE>& kept)>;

// Takes pairs out of PendingFileRenameOperations: the value is read again
// (another installer may have changed it since it was last read), spliced, and
// what is left written back with its type, or the value deleted when nothing
// is. A value that is not there is no failure. Fails with the system's code
// when the key cannot be opened, or the value read or written.
CSysResult SpliceDelayedMoves(const DelayedMovesSplice& splice);

} // namespace vt
