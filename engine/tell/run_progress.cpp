/*
 * Hands each step of a run to the model, then lets Update make, redraw or merely pump the display.
 * No timer runs here: the display can appear or change only when a step arrives.
 */
#include "engine/tell/run_progress.h"

#include <utility>

namespace vt {

// m_start is set through Now(), which reads m_clock, so m_clock must stay declared before it in
// the class.
CRunProgress::CRunProgress(const char* caption, ProgressDisplayMaker makeDisplay, TickClock clock)
    : m_caption(caption != nullptr ? caption : ""),
      m_hasCaption(caption != nullptr),
      m_makeDisplay(makeDisplay ? std::move(makeDisplay) : ProgressDisplayMaker(MakeProgressWindow)),
      m_clock(std::move(clock)),
      m_start(Now())
{
}

DWORD CRunProgress::Now() const { return m_clock ? m_clock() : GetTickCount(); }

void CRunProgress::Checking(const std::string& section)
{
    m_model.Checking(section);
    Update();
}

void CRunProgress::Replanned(const CSectionPlan& before, const CSectionPlan& now)
{
    m_model.Replanned(before, now);
    Update();
}

void CRunProgress::StartFile(const CSectionPlan& plan, size_t index)
{
    m_model.StartFile(plan, index);
    Update();
}

void CRunProgress::FileDone(const CFilePlan& file)
{
    m_model.FileDone(file);
    Update();
}

void CRunProgress::Update()
{
    const DWORD now = Now();
    if (!m_display) {
        // Unsigned difference: right across the counter's wrap after 49.7 days.
        if (m_tried || now - m_start < kShowAfterMs)
            return;
        m_tried = true;  // a display that cannot be made is not tried again
        m_display = m_makeDisplay(m_hasCaption ? m_caption.c_str() : nullptr);
        if (!m_display)
            return;
    } else if (now - m_lastShown < kRefreshMs) {
        // m_lastShown is left alone here, so steps in quick succession cannot put off the next
        // redraw: it comes with the first step 40 ms or more after the last one.
        m_display->Pump();
        return;
    }
    m_lastShown = now;
    m_display->Show(m_model.Text());
}

} // namespace vt
