// The library's one export and its state object, constructed when the library loads.
#include <windows.h>

#include "engine/replacelib.h"

namespace {
vt::CReplaceLibApp theApp;
}

extern "C" int WINAPI SetUpdateFiles(const char* controlFile,
                                      const char* title, int* restartOut)
{
    return theApp.SetUpdateFiles(controlFile, title, restartOut);
}
