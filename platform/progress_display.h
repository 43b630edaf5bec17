// Where a long run shows how far it has come. The shipped library shows a
// window; a test puts its own display in its place.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace vt {

// What the display shows at one moment of a run.
struct CProgressText {
    std::string section;  // the entry section, and which of its files
    std::string file;     // the file being replaced
    int position = 0;     // the bar, from 0 to kProgressBarRange
};

class IProgressDisplay {
public:
    virtual ~IProgressDisplay() = default;
    virtual void Show(const CProgressText& text) = 0;
    // Lets the display answer its messages between two steps of the run.
    virtual void Pump() = 0;
};

// Makes the display with the caller's caption (null: none); null when none can
// be made, and the run goes on without one.
using ProgressDisplayMaker = std::function<std::unique_ptr<IProgressDisplay>(const char* caption)>;

// The progress window of the platform as a display.
std::unique_ptr<IProgressDisplay> MakeProgressWindow(const char* caption);

// Milliseconds, as GetTickCount counts them.
using TickClock = std::function<DWORD()>;

} // namespace vt
