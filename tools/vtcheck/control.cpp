#include "tools/vtcheck/control.h"

#include "common/control_file.h"
#include "common/version_letter.h"
#include "platform/files.h"
#include "platform/mbcs.h"
#include "platform/profile.h"
#include "program/paths.h"

namespace vtcheck {

namespace {

// The program's own buffer sizes, so that a value too long for it reads alike.
constexpr DWORD kValueSize = 1024;
constexpr size_t kLibraryPathSize = 260;

} // namespace

CControlReport ReadControlSettings(const char* controlFile, int reboot)
{
    CControlReport control;
    control.reboot = reboot;
    char value[kValueSize];
    if (vt::ReadProfileText(controlFile, vt::kControlSection, vt::kKeyDllName,
                            vt::kDefaultDllName, value, sizeof value) != 0) {
        control.dllName = value;
        char path[kLibraryPathSize] = {};
        // The program's folder is the control file's: any name there will do.
        if (vt::ResolveLibraryPath(value, controlFile, path, sizeof path, vt::CCharRules()))
            control.libraryPath = path;
    }
    control.libraryFound = vt::PathExists(control.libraryPath.c_str());

    vt::ReadProfileText(controlFile, vt::kControlSection, vt::kKeyVersionAddChar, "", value,
                        sizeof value);
    control.versionAddChar = value;
    control.letter = vt::VersionLetter(value);
    return control;
}

} // namespace vtcheck
