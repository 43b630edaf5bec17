#include "engine/restart/delayed_moves.h"

#include "common/restart_names.h"
#include "engine/restart/move_value.h"
#include "platform/registry.h"

namespace vt {

CRegKey OpenSessionManager(REGSAM access, DWORD* error)
{
    return OpenRegKey(HKEY_LOCAL_MACHINE, kSessionManagerKey, access, error);
}

CSysResult ReadDelayedMoves(HKEY session, const wchar_t* name, CDelayedMoves& value)
{
    return ReadRegBytes(session, name, value.type, value.bytes);
}

CSysResult SpliceDelayedMoves(const DelayedMovesSplice& splice)
{
    DWORD opened = ERROR_SUCCESS;
    const CRegKey session = OpenSessionManager(KEY_QUERY_VALUE | KEY_SET_VALUE, &opened);
    if (!session)
        return CSysResult::Failed(opened);
    CDelayedMoves value;
    if (const CSysResult read = ReadDelayedMoves(session.Get(), kPendingMovesValueW, value); !read)
        return read.Error() == ERROR_FILE_NOT_FOUND ? CSysResult() : read;
    std::vector<BYTE> kept;
    if (!splice(value.bytes, kept))
        return CSysResult();
    return NothingLeft(kept) ? DeleteRegValue(session.Get(), kPendingMovesValue)
                             : WriteRegBytes(session.Get(), kPendingMovesValueW, value.type, kept);
}

} // namespace vt
