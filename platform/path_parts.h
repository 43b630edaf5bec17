// The parts of a path, found character by character in the ANSI code page, so
// that the trail byte of a double-byte character is never taken for a '\'.
#pragma once

#include <string>

#include "platform/mbcs.h"

namespace vt {

// The folder of path: what stands before its last '\', without it. False, and
// folder left as it was, when path holds no '\'.
bool GetFolderOf(const char* path, const CCharRules& rules, std::string& folder);

// The folder of path; empty when it holds no '\'.
std::string FolderOf(const std::string& path, const CCharRules& rules);

// folder without its last character when that is a '\' of its own: a folder
// such as C:\能 ends in a trail byte equal to '\', which is part of its name.
std::string FolderWithoutSeparator(const std::string& folder, const CCharRules& rules);

// path with every run of separators ('\\' or '/') as one '\\', stepping over whole
// characters so that a trail byte equal to '\\' stays as it is. A run at the very
// start of two or more is kept as the two of a network path (\\server\share).
std::string WithOneSeparator(const char* path, const CCharRules& rules);

// Why path can name no file, in words; empty when it can. A character no
// Windows file name holds (< > " | ? * or a control character), or a ':' but
// the drive's, would be taken otherwise by the system (a stream, a device) or
// refused only once folders on the way were made. Whole characters are
// looked at: a double-byte character's trail byte may equal '|'.
std::string PathSyntaxProblem(const std::string& path, const CCharRules& rules);

} // namespace vt
