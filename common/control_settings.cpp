#include "common/control_settings.h"

#include <windows.h>

#include "common/control_file.h"
#include "common/library_path.h"
#include "common/run_log.h"
#include "common/version_letter.h"

namespace vt {

namespace {

constexpr size_t kValueSize = 1024;       // Title and DllName: at most 1023 characters
constexpr size_t kLetterValueSize = 259;  // VersionAddChar
constexpr size_t kLibraryPathSize = 260;

} // namespace

std::string ReadControlTitle(const CControlReader& control)
{
    // A cut title only changes what is shown.
    return control.Read(ControlKey::Title, "", kValueSize).text;
}

char ReadControlLetter(const CControlReader& control, const CCharRules& rules)
{
    return VersionLetter(control.Read(ControlKey::VersionAddChar, "", kLetterValueSize).text.c_str(),
                         rules);
}

CControlSettings ReadControlSettings(const CControlReader& control, const char* programPath,
                                     const CCharRules& rules)
{
    CControlSettings settings;
    settings.title = ReadControlTitle(control);

    settings.dllName = control.Read(ControlKey::DllName, kDefaultDllName, kValueSize).text;
    if (!settings.dllName.empty()) {
        char path[kLibraryPathSize] = {};
        if (ResolveLibraryPath(settings.dllName.c_str(), programPath, path, sizeof path, rules))
            settings.libraryPath = path;
    }

    settings.reboot = control.ReadInt(ControlKey::Reboot, kDefaultReboot);

    settings.versionAddChar =
        control.Read(ControlKey::VersionAddChar, "", kLetterValueSize).text;
    settings.letter = VersionLetter(settings.versionAddChar.c_str(), rules);
    settings.logFile = LogFilePath(control, rules);
    return settings;
}

} // namespace vt
