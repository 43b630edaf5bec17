#include "platform/fs_redirection.h"

#include <cstring>

#include "platform/path_parts.h"
#include "platform/system_function.h"

namespace vt {

namespace {

constexpr UINT kPathSize = 260;  // a folder's path: at most 259 characters

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The rest of path after folder when path is folder itself or lies below it;
// null otherwise. The rest starts after the separator.
const char* Below(const char* path, const std::string& folder, const CCharRules& rules)
{
    if (folder.empty() || !rules.StartsWithNoCase(path, folder.c_str()))
        return nullptr;
    const char* rest = path + folder.size();
    if (*rest == '\0')
        return rest;
    if (!IsSeparator(*rest))
        return nullptr;
    while (IsSeparator(*rest))
        ++rest;
    return rest;
}

// Whether rest (below the system folder) is in a subfolder WOW64 leaves alone
// on this version; the system compares names, not spellings.
bool IsLeftAlone(const char* rest, DWORD major, DWORD minor, const CCharRules& rules)
{
    for (const CLeftAloneFolder& entry : LeftAloneFolders()) {
        if (major < entry.major || (major == entry.major && minor < entry.minor))
            continue;
        if (LiesIn(rest, entry.subfolder, rules))
            return true;
    }
    return false;
}

// The last element of a folder's path: "SysWOW64" of C:\Windows\SysWOW64.
std::string LastName(const std::string& folder, const CCharRules& rules)
{
    const char* slash = rules.FindLastChar(folder.c_str(), '\\');
    return slash != nullptr ? std::string(slash + 1) : folder;
}

std::string Joined(const std::string& folder, const char* rest)
{
    return *rest == '\0' ? folder : folder + "\\" + rest;
}

typedef BOOL(WINAPI* IsWow64ProcessFn)(HANDLE process, BOOL* wow64);
typedef UINT(WINAPI* GetSystemWow64DirectoryFn)(char* buffer, UINT size);

bool ReadFolder(UINT(WINAPI* get)(char*, UINT), std::string& folder)
{
    char buffer[kPathSize];
    const UINT n = get(buffer, sizeof buffer);
    if (n == 0 || n >= sizeof buffer)
        return false;
    folder.assign(buffer, n);
    return true;
}

} // namespace

// The list grew with Windows; each entry holds from the version named on.
// Windows XP and Server 2003 (5.1, 5.2) are the first 64-bit systems;
// driverstore joined with Windows 7 and Server 2008 R2 (6.1).
const std::vector<CLeftAloneFolder>& LeftAloneFolders()
{
    static const std::vector<CLeftAloneFolder> folders = {
        {"catroot", 5, 1},  {"catroot2", 5, 1}, {"drivers\\etc", 5, 1},
        {"logfiles", 5, 1}, {"spool", 5, 1},    {"driverstore", 6, 1},
    };
    return folders;
}

bool LiesIn(const char* rest, const char* subfolder, const CCharRules& rules)
{
    const std::string spelled = WithOneSeparator(rest, rules);
    const size_t n = std::strlen(subfolder);
    return rules.StartsWithNoCase(spelled.c_str(), subfolder) &&
           (spelled.size() == n || spelled[n] == '\\');
}

std::string CFsRedirection::RealPath(const std::string& path, const CCharRules& rules) const
{
    if (!active || wow64Dir.empty())
        return path;
    if (const char* rest = Below(path.c_str(), systemDir, rules))
        return IsLeftAlone(rest, major, minor, rules) ? path : Joined(wow64Dir, rest);
    if (windowsDir.empty())
        return path;
    if (const char* rest = Below(path.c_str(), windowsDir + "\\Sysnative", rules))
        return Joined(systemDir, rest);
    // The system folder of the last known good configuration is redirected too.
    const std::string lastGood = windowsDir + "\\lastgood";
    const std::string lastGoodSystem = lastGood + "\\" + LastName(systemDir, rules);
    if (const char* rest = Below(path.c_str(), lastGoodSystem, rules))
        return Joined(lastGood + "\\" + LastName(wow64Dir, rules), rest);
    return path;
}

namespace {

typedef BOOL(WINAPI* DisableRedirectionFn)(void** old);
typedef BOOL(WINAPI* RevertRedirectionFn)(void* old);
typedef BOOLEAN(WINAPI* EnableRedirectionFn)(BOOLEAN enable);

// The redirection is off under a CRealFileSystem (one at a time; the run has
// one thread).
bool g_realFileSystem = false;

// The system's calls that switch the redirection, looked up once: a view is
// made around every window call of a run, and kernel32 stays loaded for the
// life of the process. Null where the system has no WOW64.
struct CRedirectionCalls {
    DisableRedirectionFn disable;
    RevertRedirectionFn revert;
    EnableRedirectionFn enable;
};

const CRedirectionCalls& RedirectionCalls()
{
    static const CRedirectionCalls calls{
        Kernel32Function<DisableRedirectionFn>("Wow64DisableWow64FsRedirection"),
        Kernel32Function<RevertRedirectionFn>("Wow64RevertWow64FsRedirection"),
        Kernel32Function<EnableRedirectionFn>("Wow64EnableWow64FsRedirection")};
    return calls;
}

} // namespace

CFileSystemView::CFileSystemView(bool real) : m_real(real)
{
    const CRedirectionCalls& calls = RedirectionCalls();
    if (real)
        m_changed = !g_realFileSystem && calls.disable != nullptr && calls.disable(&m_old);
    else
        m_changed = g_realFileSystem && calls.enable != nullptr && calls.enable(TRUE);
    if (m_changed)
        g_realFileSystem = real;
}

CFileSystemView::~CFileSystemView()
{
    if (!m_changed)
        return;
    const CRedirectionCalls& calls = RedirectionCalls();
    if (m_real) {
        if (calls.revert != nullptr)
            calls.revert(m_old);
    } else if (calls.enable != nullptr) {
        calls.enable(FALSE);
    }
    g_realFileSystem = !m_real;
}

CFsRedirection ReadFsRedirection()
{
    CFsRedirection redirection;
    const auto isWow64Process = Kernel32Function<IsWow64ProcessFn>("IsWow64Process");
    const auto getWow64Dir = Kernel32Function<GetSystemWow64DirectoryFn>("GetSystemWow64DirectoryA");
    BOOL wow64 = FALSE;
    if (isWow64Process == nullptr || getWow64Dir == nullptr ||
        !isWow64Process(GetCurrentProcess(), &wow64) || !wow64)
        return redirection;
    if (!ReadFolder(getWow64Dir, redirection.wow64Dir) ||
        !ReadFolder(GetSystemDirectoryA, redirection.systemDir) ||
        !ReadFolder(GetWindowsDirectoryA, redirection.windowsDir))
        return CFsRedirection();
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionExA(&version)) {
        redirection.major = version.dwMajorVersion;
        redirection.minor = version.dwMinorVersion;
    }
    redirection.active = true;
    return redirection;
}

} // namespace vt
