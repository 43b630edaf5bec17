// Sums up the outcomes of the entry sections of one run into the library's
// three-valued result and its restart flag.
#pragma once

namespace vt {

enum class SectionOutcome {
    Skipped, // a check said the section does not apply to this machine
    Applied, // passed its checks, destination found, every file replaced
    Failed,  // passed its checks, but the destination or a file failed
};

enum UpdateResult : int {
    kNothingApplied = 0,
    kAllApplied = 1,
    kSomethingFailed = 2,
};

class CRunTally {
public:
    void Add(SectionOutcome outcome)
    {
        if (outcome == SectionOutcome::Skipped)
            return;
        m_qualified = true;
        const bool ok = outcome == SectionOutcome::Applied;
        m_allOk = m_allOk && ok;
        m_anyOk = m_anyOk || ok;
    }

    int Result() const
    {
        if (!m_qualified)
            return kNothingApplied;
        return m_allOk ? kAllApplied : kSomethingFailed;
    }

    // Something was applied, so its replacements may wait for the restart that
    // the control file asks for.
    int RestartFlag(int reboot) const { return m_anyOk ? reboot : 0; }

private:
    bool m_qualified = false;
    bool m_allOk = true;
    bool m_anyOk = false;
};

} // namespace vt
