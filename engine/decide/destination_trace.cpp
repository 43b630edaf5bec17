#include "engine/decide/destination_trace.h"

#include <cstring>

namespace vt {

MacroKind ClassifyMacro(const char* name)
{
    if (std::strcmp(name, "WINDIR") == 0)
        return MacroKind::WindowsDir;
    if (std::strcmp(name, "WINSYSDIR") == 0)
        return MacroKind::SystemDir;
    if (std::strcmp(name, "APPDIR") == 0)
        return MacroKind::AppDir;
    return MacroKind::SectionReference;
}

} // namespace vt
