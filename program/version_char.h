// The build-version letter of a fully applied update.
#pragma once

namespace vt {

// Appends the first ASCII letter of the control file's VersionAddChar to the
// installed product's build version. 1 when written or when there is no letter.
int AddVersionChar(const char* controlFile);

} // namespace vt
