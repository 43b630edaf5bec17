/*
 * Keeps a total of planned bytes and a count of finished ones, and derives the bar's position and
 * the text lines from them. FileDone adds a file's whole size at once, so the bar moves file by
 * file.
 */
#include "engine/tell/progress_model.h"

#include "platform/progress_window.h"

namespace vt {

unsigned long long PlannedBytes(const CSectionPlan& plan)
{
    if (!plan.FilesWillBeTried())
        return 0;
    unsigned long long bytes = 0;
    for (const CFilePlan& file : plan.files) {
        if (file.WillBeTried())
            bytes += file.sourceSize;
    }
    return bytes;
}

void CProgressModel::Replanned(const CSectionPlan& before, const CSectionPlan& now)
{
    const unsigned long long was = PlannedBytes(before);
    // Takes out the old plan's share before the new one is added; the test keeps the unsigned
    // total from wrapping below zero.
    m_total = m_total >= was ? m_total - was : 0;
    m_total += PlannedBytes(now);
    SetPosition();
}

void CProgressModel::Checking(const std::string& section)
{
    m_text.section = "Checking section [" + section + "]";
    m_text.file.clear();
}

void CProgressModel::StartFile(const CSectionPlan& plan, size_t index)
{
    if (index >= plan.files.size())
        return;
    const CFilePlan& file = plan.files[index];
    m_text.section = "Section [" + plan.section + "]: file " + std::to_string(index + 1) + " of " +
                     std::to_string(plan.files.size());
    m_text.file = file.target.empty() ? file.item : file.target;
}

void CProgressModel::FileDone(const CFilePlan& file)
{
    if (file.WillBeTried())
        m_done += file.sourceSize;
    SetPosition();
}

void CProgressModel::SetPosition()
{
    // A section decided again may copy less than was counted: the bar stays full.
    const unsigned long long done = m_done < m_total ? m_done : m_total;
    // Multiplies before dividing, as done / m_total alone would be 0 until the end: 300 of 1200
    // bytes gives a quarter of the range.
    m_text.position = m_total == 0 ? 0 : static_cast<int>(done * kProgressBarRange / m_total);
}

} // namespace vt
