// A small window that shows how far a long run has come: two lines of text and
// a bar. It has no Cancel button and cannot be closed by the user, since a run
// stopped half-way leaves some files replaced and others not: it goes when its
// owner destroys it.
#pragma once

#include <windows.h>

#include "platform/fs_redirection.h"
#include "platform/handles.h"
#include "platform/input_queue.h"

namespace vt {

struct WindowTraits {
    using Handle = HWND;
    static Handle Null() { return nullptr; }
    static bool IsNull(Handle h) { return h == nullptr; }
    // Keys pressed at the window while the run no longer read them would
    // otherwise wait for whichever window comes next: the caller's box.
    static void Close(Handle h)
    {
        const CUsualFileSystem usual;
        DiscardQueuedInput();
        DestroyWindow(h);
    }
};
using CWindow = CUniqueHandle<WindowTraits>;

// The bar runs from 0 to this.
constexpr int kProgressBarRange = 1000;

class CProgressWindow {
public:
    // Makes the window with caption (null: none) and shows it; IsValid() is false
    // when no window can be made, as without a display or a desktop.
    explicit CProgressWindow(const char* caption);

    bool IsValid() const { return m_window.IsValid(); }

    // Sets both lines and the bar (0 to kProgressBarRange), then lets the window
    // paint. A null line leaves that line as it is.
    void Show(const char* firstLine, const char* secondLine, int position);

    // Handles the messages waiting for the calling thread's windows, so that the
    // window paints and the desktop does not take the program for hung.
    static void Pump();

private:
    CWindow m_window;
};

} // namespace vt
