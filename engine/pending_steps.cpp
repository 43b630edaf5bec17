// PLACEHOLDERS: the per-section checks and actions that are not built yet.
// Until they are, no entry section fits this machine, so the library changes
// nothing and reports that nothing needed updating. Each function moves to a
// file of its own when it is built; this file then goes away.
#include "engine/replacelib.h"

namespace vt {

bool CReplaceLibApp::CheckOs(const char* /*section*/) { return false; }
bool CReplaceLibApp::CheckAvailableVersion(const char* /*section*/) { return false; }
bool CReplaceLibApp::CheckDevice(const char* /*section*/) { return false; }
bool CReplaceLibApp::GetDestination(const char* /*section*/, char* /*destination*/, int /*size*/)
{
    return false;
}
bool CReplaceLibApp::ReplaceFiles(const char* /*section*/, const char* /*destination*/)
{
    return false;
}

} // namespace vt
