// Whether anyone can see this process's windows.
#pragma once

namespace vt {

// False when the process's window station is not the visible one (a service,
// or SYSTEM in session 0): a box there waits for an answer no one can give.
// True where the system cannot tell (95, 98 and Me have no window stations).
bool ScreenVisible();

} // namespace vt
