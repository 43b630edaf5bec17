// A library object whose control file and installed product are the test's own:
// the control file in a throwaway folder, the product's registry under a scratch
// key of this process instead of the machine's root.
#pragma once

#include <string>

#include "engine/replacelib.h"
#include "tests/unit/fixtures.h"

namespace vt_test {

class GateFixture {
public:
    GateFixture() : m_root("Software\\VtUnitTests\\Machine")
    {
        RegOpenKeyExA(HKEY_CURRENT_USER, m_root.Subkey().c_str(), 0, KEY_ALL_ACCESS, &m_hRoot);
        lib.m_hMachineRoot = m_hRoot;
        lib.m_nWinVer = 0x13;
    }
    ~GateFixture() { RegCloseKey(m_hRoot); }

    // Writes the control file; entry sections are then read from it.
    void Control(const std::string& text)
    {
        lib.m_strControlFile = dir.Write("u.ini", text);
        lib.m_strControlDir = dir.Path();
    }

    // A registry value of the installed product (name "" = default value).
    void Reg(const std::string& key, const char* name, const std::string& value)
    {
        m_root.SetText(key, name, value);
    }

    TempDir dir;
    vt::CReplaceLibApp lib;

private:
    TempRegKey m_root;
    HKEY m_hRoot = nullptr;
};

} // namespace vt_test
