// The keyboard and mouse input already waiting for the calling thread.
#pragma once

namespace vt {

// Removes every key and mouse message queued for the calling thread (and the
// input its windows have been sent but not yet read), so that the next box is
// answered only by what the user does once it is shown. Keys typed ahead while
// files were copied would otherwise answer the box the moment it takes the
// focus, a restart question included. Other messages stay queued.
void DiscardQueuedInput();

} // namespace vt
