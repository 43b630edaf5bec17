#include "platform/input_queue.h"

#include <windows.h>

namespace vt {

namespace {

// A bound on one discard: input that keeps arriving (a key held down, a mouse
// moved) must not keep the caller here.
constexpr int kMostRemoved = 4096;

} // namespace

void DiscardQueuedInput()
{
    // PM_QS_INPUT would say this in one call, but Windows 95 and NT 4.0 do not
    // know it, so the two ranges are named instead.
    const UINT ranges[][2] = {{WM_KEYFIRST, WM_KEYLAST}, {WM_MOUSEFIRST, WM_MOUSELAST}};
    int removed = 0;
    MSG message;
    for (const auto& range : ranges) {
        while (removed < kMostRemoved &&
               PeekMessageA(&message, nullptr, range[0], range[1], PM_REMOVE))
            ++removed;
    }
}

} // namespace vt
