// Progress of one run on the display, shown only once the run has been working
// for about a second, so that a short update looks as it always did.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "engine/tell/progress_model.h"
#include "platform/progress_display.h"

namespace vt {

class CRunProgress {
public:
    // How long a run works before its progress is shown.
    static constexpr DWORD kShowAfterMs = 1000;
    // The display is changed at most this often; between changes it is only pumped.
    static constexpr DWORD kRefreshMs = 40;

    // The run starts now. caption is the caller's title; makeDisplay and clock are
    // empty for the progress window and GetTickCount.
    CRunProgress(const char* caption, ProgressDisplayMaker makeDisplay = nullptr,
                 TickClock clock = nullptr);
    // The display is gone once the run is.
    ~CRunProgress() = default;
    CRunProgress(const CRunProgress&) = delete;
    CRunProgress& operator=(const CRunProgress&) = delete;

    void Checking(const std::string& section);
    void Planned(const CSectionPlan& plan) { m_model.Planned(plan); }
    void Replanned(const CSectionPlan& before, const CSectionPlan& now);
    void StartFile(const CSectionPlan& plan, size_t index);
    void FileDone(const CFilePlan& file);

    const CProgressModel& Model() const { return m_model; }
    bool Showing() const { return m_display != nullptr; }

private:
    DWORD Now() const;
    // Called after each step: makes the display when the time has come, and
    // shows the model on it.
    void Update();

    std::string m_caption;
    bool m_hasCaption;
    ProgressDisplayMaker m_makeDisplay;
    TickClock m_clock;
    DWORD m_start;
    DWORD m_lastShown = 0;
    bool m_tried = false;
    CProgressModel m_model;
    std::unique_ptr<IProgressDisplay> m_display;
};

} // namespace vt
