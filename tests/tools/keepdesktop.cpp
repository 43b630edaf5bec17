// keepdesktop [SECONDS]: holds the prefix's desktop open while the tests run.
// Wine ends the desktop (explorer.exe) a few seconds after its last program,
// and the next program to need it waits while it starts again: seconds when
// the machine is idle, minutes while the end-to-end scenarios load both
// cores, long enough for a unit test that runs first after them to time out.
// Ends by itself after SECONDS (5,400 by default, CI's limit for a whole run),
// so that nothing waits without an end should the prefix never be stopped.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    constexpr DWORD kDefaultSeconds = 5400;
    const DWORD seconds =
        argc > 1 ? static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10)) : kDefaultSeconds;
    GetDesktopWindow();
    Sleep(seconds * 1000);
    return 0;
}
