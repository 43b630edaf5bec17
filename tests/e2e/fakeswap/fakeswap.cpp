// A stand-in replace library for the updater's end-to-end tests. It answers
// with the result and restart flag that the control file's [Fake] section
// names, so each outcome of the updater's run can be driven with the real program.
#include <windows.h>

extern "C" int WINAPI SetUpdateFiles(const char* controlFile, const char* /*title*/,
                                     int* restartOut)
{
    const int result = static_cast<int>(GetPrivateProfileIntA("Fake", "Result", 0, controlFile));
    const int restart = static_cast<int>(GetPrivateProfileIntA("Fake", "Restart", 0, controlFile));
    if (restartOut != nullptr)
        *restartOut = restart;
    return result;
}
