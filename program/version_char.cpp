// PLACEHOLDER: the build-version letter is not built yet; nothing is written.
#include "program/version_char.h"

namespace vt {

int AddVersionChar(const char* /*controlFile*/) { return 0; }

} // namespace vt
