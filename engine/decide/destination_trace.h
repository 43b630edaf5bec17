// How an entry section's destination was found: each registry read, each
// replaced reference and each macro, for Vtcheck and the run record. Filling it
// never changes what is found.
#pragma once

#include <string>
#include <vector>

namespace vt {

enum class MacroKind {
    WindowsDir,        // %WINDIR%
    SystemDir,         // %WINSYSDIR%
    AppDir,            // %APPDIR%
    SectionReference,  // %N%: the destination of entry section N
};

// Which macro a name found between two '%' is. Only the exact upper-case names
// are macros, so %windir% refers to an entry section named "windir".
MacroKind ClassifyMacro(const char* name);

struct CMacroUse {
    std::string section;  // the entry section whose value holds it
    std::string name;     // as written between the '%'
    MacroKind kind = MacroKind::SectionReference;
};

struct CDestinationTrace {
    // Each registry read and each replaced reference, indented by reference depth.
    std::vector<std::string> notes;
    // Every macro expanded, in order, in the sections referred to as well.
    std::vector<CMacroUse> macros;
    bool tooDeep = false;   // references nest deeper than they are followed: a loop, as a rule
    bool unclosed = false;  // a '%' without its closing '%'
    bool noAppDir = false;  // %APPDIR% used where no product folder can be read
    bool registryRead = false;  // a registry value was asked for, here or in a section referred to
    // The first expansion or registry folder longer than it may be; empty when none.
    std::string tooLong;
};

} // namespace vt
