// Where a 32-bit program's paths really lead on 64-bit Windows. WOW64 turns the
// process's own file calls on the system folder to the 32-bit system folder,
// consistently, so the process never notices. What the system carries out
// later on the process's behalf (a move registered for the restart) is done
// without that redirection: such a path must name the folder where the file
// really is, or the restart moves a file that is not there.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/mbcs.h"

namespace vt {

// A subfolder of the system folder that WOW64 leaves alone from a version of
// Windows on: a 32-bit process reaches the one folder every process shares.
struct CLeftAloneFolder {
    const char* subfolder;  // below the system folder, in ASCII: "drivers\\etc"
    DWORD major;            // the first version that leaves it alone
    DWORD minor;
};

// Every subfolder WOW64 leaves alone, the one table the run and whatever names
// the run's targets elsewhere (a detection script) go by.
const std::vector<CLeftAloneFolder>& LeftAloneFolders();

// Whether rest, a path below a folder, is subfolder of it or lies in it: names
// compared without regard to ASCII case, one separator or more read as one.
bool LiesIn(const char* rest, const char* subfolder, const CCharRules& rules);

struct CFsRedirection {
    bool active = false;     // a 32-bit process on 64-bit Windows
    std::string windowsDir;  // C:\Windows
    std::string systemDir;   // the system folder as the process names it: C:\Windows\system32
    std::string wow64Dir;    // where its files really are: C:\Windows\SysWOW64
    DWORD major = 0;         // the system's version: the folders left alone grew with it
    DWORD minor = 0;

    // path as the system finds it outside the process's redirection: the one
    // spelling the run's plans, claims, restart work, record and Vtcheck use.
    // The system folder leads to the 32-bit one (SysWOW64); Sysnative, the
    // name through which a 32-bit process reaches the real system folder,
    // leads to that folder by its own name (System32), which is what the
    // restart finds. A path that is not redirected, or any path when
    // redirection is not active, is returned as it is. The process's own calls
    // on such a path are made with its redirection off (CRealFileSystem):
    // System32 then is the real one, and SysWOW64 is SysWOW64 either way.
    std::string RealPath(const std::string& path, const CCharRules& rules) const;
};

// While it lives, the calling thread's file calls name files as RealPath does
// (real), or as the process's redirection does (not real): WOW64's redirection
// of the system folder is off, or back on for a while. Nothing on other
// systems. A run's file calls are made under CRealFileSystem; calls that may
// load a system library (windows, boxes) under CUsualFileSystem inside it:
// with the redirection off, a 32-bit process would load the 64-bit one.
class CFileSystemView {
public:
    explicit CFileSystemView(bool real);
    ~CFileSystemView();
    CFileSystemView(const CFileSystemView&) = delete;
    CFileSystemView& operator=(const CFileSystemView&) = delete;

private:
    bool m_real;
    bool m_changed = false;
    void* m_old = nullptr;
};

struct CRealFileSystem : CFileSystemView {
    CRealFileSystem() : CFileSystemView(true) {}
};

struct CUsualFileSystem : CFileSystemView {
    CUsualFileSystem() : CFileSystemView(false) {}
};

// The redirection of this process. Inactive on systems without WOW64 (95, 98,
// Me, NT 4.0 and 2000 lack IsWow64Process; 32-bit XP has it and answers no), on
// a 64-bit build, and when the 32-bit system folder cannot be named.
CFsRedirection ReadFsRedirection();

} // namespace vt
