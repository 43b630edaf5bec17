#include "platform/progress_display.h"

#include "platform/progress_window.h"

namespace vt {

namespace {

class CWindowDisplay : public IProgressDisplay {
public:
    explicit CWindowDisplay(const char* caption) : m_window(caption) {}
    bool IsValid() const { return m_window.IsValid(); }

    void Show(const CProgressText& text) override
    {
        m_window.Show(text.section.c_str(), text.file.c_str(), text.position);
    }
    void Pump() override { CProgressWindow::Pump(); }

private:
    CProgressWindow m_window;
};

} // namespace

std::unique_ptr<IProgressDisplay> MakeProgressWindow(const char* caption)
{
    auto display = std::make_unique<CWindowDisplay>(caption);
    if (!display->IsValid())
        return nullptr;
    return display;
}

} // namespace vt
