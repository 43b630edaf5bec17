// Where the installed product keeps its About file.
#pragma once

#include <cstddef>

namespace vt {

// folder + "\" (unless it ends in one) + "VtAbout.ini" into out. An empty folder
// gives \VtAbout.ini on the current drive. False, with out empty, when the path
// would not fit: it is never cut into another file's name.
bool MakeAboutFilePath(const char* folder, char* out, size_t outSize);

} // namespace vt
