// The [Control] settings that the updater program reads before it calls the library.
#pragma once

#include "tools/vtcheck/report.h"

namespace vtcheck {

// controlFile is a full path; the program lies beside its control file.
CControlReport ReadControlSettings(const char* controlFile, int reboot);

// The letter the program appends to the build version for a VersionAddChar
// value: its first ASCII letter, or 0 when it has none.
char VersionLetter(const char* value);

} // namespace vtcheck
