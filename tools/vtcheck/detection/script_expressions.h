// Texts and paths as PowerShell expressions that a detection script evaluates
// on the machine running it, whose code page and folders may not be those of
// the machine it was written on.
#pragma once

#include <string>

#include "platform/mbcs.h"
#include "tools/vtcheck/detection/detection_script.h"

namespace vtcheck {

// A PowerShell expression for text, exact in any code page: quoted when it is
// plain ASCII, else its bytes through the running machine's ANSI code page.
std::string Literal(const std::string& text);

// text for a comment of the script: printable ASCII as it is, any other byte
// as '?'. The script stays ASCII, so it reads alike in every code page and
// whatever encoding a tool takes it in; its strings give such text exactly,
// by its bytes (Literal).
std::string CommentText(const std::string& text);

// The rest of path below folder (without its separator), when path is in it.
bool Below(const std::string& path, const std::string& folder, const vt::CCharRules& rules,
           std::string& rest);

// Where a 32-bit program finds a file below the system folder, decided on the
// machine running the script with the table the run goes by: in a subfolder
// WOW64 leaves alone on that machine's version, the real system folder (the
// same folder for a 32-bit and a 64-bit PowerShell); elsewhere $sys32.
std::string SystemPathFunction();

// path as an expression the script evaluates on the machine running it: the
// system and Windows folders, and the product folder, as that machine has them.
std::string PathExpression(const std::string& path, const CScriptFolders& folders,
                           const std::string& productFolder, const vt::CCharRules& rules);

} // namespace vtcheck
