// Where the system keeps the work it does at its next start, under the names it
// reads them by: the moves and deletes of the NT family in a value of the
// Session Manager's key, and on 95, 98 and Me the [Rename] section of
// Wininit.ini in the Windows folder, whose lines name the target first and the
// file moved onto it second (NUL as the target deletes it). The engine reads and
// writes both (engine/restart/); the run record is kept out of Wininit.ini.
#pragma once

namespace vt {

#define VT_PENDING_MOVES_VALUE "PendingFileRenameOperations"
#define VT_WIDE_NAME_(name) L##name
#define VT_WIDE_NAME(name) VT_WIDE_NAME_(name)

constexpr const char kSessionManagerKey[] = "System\\CurrentControlSet\\Control\\Session Manager";
// The system reads the second value after the first; this updater writes only the first.
constexpr const char kPendingMovesValue[] = VT_PENDING_MOVES_VALUE;
constexpr const char kPendingMovesValue2[] = VT_PENDING_MOVES_VALUE "2";
// The names as the registry's Unicode functions take them.
constexpr const wchar_t kPendingMovesValueW[] = VT_WIDE_NAME(VT_PENDING_MOVES_VALUE);
constexpr const wchar_t kPendingMovesValue2W[] = VT_WIDE_NAME(VT_PENDING_MOVES_VALUE "2");

constexpr const char kWininitFileName[] = "Wininit.ini";
constexpr const char kRenameSection[] = "Rename";
constexpr const char kWininitDeleteTarget[] = "NUL";

} // namespace vt
