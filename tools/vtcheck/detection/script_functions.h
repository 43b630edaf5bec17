// The PowerShell functions a detection script defines before its tests.
#pragma once

#include <string>

namespace vtcheck {

// Every PowerShell version the tools run reads this; the variables stand for
// the folders as the machine running it has them.
extern const char kScriptPrologue[];

// The letter goes to the first Build Version key there is, else to the About
// file's Release, read as the updater reads it; a build version the run could
// not stamp is left as it is. Test-Letter and what it needs.
std::string LetterTestFunctions();

} // namespace vtcheck
