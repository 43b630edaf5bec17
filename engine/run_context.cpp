#include "engine/run_context.h"

#include "common/control_file.h"
#include "platform/path_parts.h"
#include "platform/text.h"

namespace vt {

namespace {

constexpr size_t kPathSize = 260;  // a file's path: at most 259 characters

} // namespace

bool MakeRunContext(const char* controlFile, const std::string& defaultDir,
                    const CRunEnvironment& environment, CRunContext& context)
{
    context = CRunContext();
    context.rules = CCharRules(environment.codePage);
    context.machineRoot = environment.machineRoot;
    context.pause = environment.pause;
    if (environment.versionQuery != nullptr) {
        context.winVer = GetWindowsVersionCode(environment.versionQuery);
        context.ntPlatform = IsNtPlatform(environment.versionQuery);
    } else {
        context.winVer = GetWindowsVersionCode();
        context.ntPlatform = IsNtPlatform();
    }

    char path[kControlPathSize];
    if (controlFile == nullptr || !CopyText(path, sizeof path, controlFile))
        return false;
    if (GetFolderOf(path, context.rules, context.controlDir)) {
        context.controlFile = path;
    } else {
        context.controlDir = defaultDir;
        context.controlFile = defaultDir + "\\" + path;
    }
    context.control = CControlReader(context.controlFile);
    context.reboot = context.control.ReadInt(ControlKey::Reboot, kDefaultReboot);
    context.undoAsk = environment.undoAsk ? *environment.undoAsk : UndoAskOfRun();
    context.undoAsked = context.undoAsk == UndoAsk::Keep ||
                        context.control.ReadInt(ControlKey::Undo, 0) != 0;

    context.redirection =
        environment.redirection ? *environment.redirection : ReadFsRedirection();
    context.windowsDir = environment.windowsDir;
    if (context.windowsDir.empty()) {
        char windows[kPathSize];
        const UINT n = GetWindowsDirectoryA(windows, sizeof windows);
        if (n > 0 && n < sizeof windows)
            context.windowsDir.assign(windows, n);
    }
    return true;
}

std::string WindowsFile(const CRunContext& context, const char* name)
{
    if (context.windowsDir.empty())
        return std::string();
    std::string path = context.windowsDir;
    if (!context.rules.EndsWith(path.c_str(), '\\'))
        path += '\\';
    path += name;
    return path.size() < kPathSize ? path : std::string();
}

} // namespace vt
