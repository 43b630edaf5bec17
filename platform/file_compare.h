// Whether two files hold the same bytes.
#pragma once

namespace vt {

enum class ContentMatch {
    Same,
    Differ,      // another size, or a byte that differs
    Unreadable,  // either file cannot be opened or read to its end
};

// Reads both files side by side, a block at a time, and stops at the first
// difference: a file of any size costs two small buffers.
ContentMatch CompareFileContents(const char* a, const char* b);

} // namespace vt
