// PLACEHOLDERS: finding the destination and replacing the files are not built
// yet. Until they are, a section that fits this machine counts as failed, so the
// library never reports an update as done while it has changed nothing. Each
// function moves to a file of its own when it is built; this file then goes away.
#include "engine/replacelib.h"

namespace vt {

bool CReplaceLibApp::GetDestination(const char* /*section*/, char* /*destination*/, int /*size*/)
{
    return false;
}

bool CReplaceLibApp::ReplaceFiles(const char* /*section*/, const char* /*destination*/)
{
    return false;
}

} // namespace vt
