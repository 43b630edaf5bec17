// An update run whose control file and installed product are the test's own:
// the control file in a throwaway folder, the product's registry under a scratch
// key of this process instead of the machine's root, on Windows XP unless the
// test says otherwise.
#pragma once

#include <string>

#include "engine/act/carry_out.h"
#include "common/control_reader.h"
#include "engine/control/entry_section.h"
#include "engine/decide/destination.h"
#include "engine/decide/device_check.h"
#include "engine/decide/file_plan.h"
#include "engine/decide/os_check.h"
#include "engine/decide/section_plan.h"
#include "engine/decide/version_check.h"
#include "engine/machine/machine_facts.h"
#include "engine/run_context.h"
#include "engine/update_run.h"
#include "tests/unit/fixtures.h"

namespace vt_test {

class RunFixture {
public:
    RunFixture() : m_root("Software\\VtUnitTests\\Machine")
    {
        RegOpenKeyExA(HKEY_CURRENT_USER, m_root.Subkey().c_str(), 0, KEY_ALL_ACCESS, &m_hRoot);
        context.machineRoot = m_hRoot;
        context.winVer = 0x13;
        context.ntPlatform = true;
        // Wininit.ini and the staging record of this test alone.
        context.windowsDir = windows.Path();
    }
    ~RunFixture() { RegCloseKey(m_hRoot); }
    RunFixture(const RunFixture&) = delete;
    RunFixture& operator=(const RunFixture&) = delete;

    // Writes the control file; entry sections are then read from it.
    void Control(const std::string& text)
    {
        context.controlFile = dir.Write("u.ini", text);
        context.controlDir = dir.Path();
        context.control = vt::CControlReader(context.controlFile);
    }

    // A registry value of the installed product (name "" = default value).
    void Reg(const std::string& key, const char* name, const std::string& value)
    {
        m_root.SetText(key, name, value);
    }

    HKEY Root() const { return m_hRoot; }
    // Where Root is, below HKEY_CURRENT_USER: for a child process to open.
    std::string RootSubkey() const { return m_root.Subkey(); }
    vt::CControlReader Reader() const { return vt::CControlReader(context.controlFile); }
    vt::CMachineFacts Machine() const { return vt::ReadMachineFacts(m_hRoot); }
    vt::CEntrySection Entry(const std::string& section = "1") const
    {
        return vt::ReadEntrySection(Reader(), section, context.rules);
    }

    vt::CCheckVerdict CheckOs(const std::string& section = "1") const
    {
        return vt::CheckOs(Entry(section), context);
    }
    vt::CCheckVerdict CheckAvailableVersion(const std::string& section = "1") const
    {
        return vt::CheckAvailableVersion(Entry(section), context, Machine());
    }
    vt::CCheckVerdict CheckDevice(int generation, const std::string& section = "1") const
    {
        return vt::CheckDevice(Entry(section), context, Machine(), generation);
    }
    vt::CDestination GetDestination(const std::string& section = "1") const
    {
        return vt::GetDestination(Entry(section).destination, Reader(), context, Machine());
    }
    vt::CSectionPlan PlanSection(const std::string& section = "1") const
    {
        return vt::PlanSection(Entry(section), Reader(), context, Machine());
    }
    // The section's files planned into destination, as if it had passed its
    // checks and found that destination.
    vt::CSectionPlan PlannedInto(const std::string& destination, const std::string& section = "1") const
    {
        vt::CSectionPlan plan;
        plan.entry = Entry(section);
        plan.applies = true;
        plan.destinationFound = true;
        plan.destination = plan.landingFolder = destination;
        vt::CDiskView disk(context.rules);
        for (const std::string& item : plan.entry.file.items)
            plan.files.push_back(vt::PlanFile(item, destination, context, disk));
        return plan;
    }

    // The same plan, carried out.
    bool ReplaceFiles(const std::string& destination, const std::string& section = "1") const
    {
        return vt::ReplaceFiles(PlannedInto(destination, section), context);
    }

    // The library as the program loads it, on this test's machine.
    vt::CRunEnvironment Environment() const
    {
        vt::CRunEnvironment environment;
        environment.machineRoot = m_hRoot;
        environment.windowsDir = windows.Path();
        return environment;
    }

    TempDir windows;  // stands for the Windows folder
    TempDir dir;
    vt::CRunContext context;

private:
    TempRegKey m_root;
    HKEY m_hRoot = nullptr;
};

} // namespace vt_test
