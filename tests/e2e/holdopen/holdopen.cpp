// Keeps files open the way a running program does, so that the end-to-end
// tests can show what the updater does with a target that is in use.
//
//   holdopen.exe [-share LETTERS] FILE...
//
// Opens every FILE for reading with the sharing LETTERS allow
// (r read, w write, d delete; none by default), prints "held FILE" for each
// and then "ready", and waits until it is killed. A file that cannot be
// opened ends it at once with exit code 1, so the test fails visibly instead
// of proving nothing.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    DWORD share = 0;
    int first = 1;
    if (argc > 2 && std::wcscmp(argv[1], L"-share") == 0) {
        for (const wchar_t* p = argv[2]; *p != L'\0'; ++p) {
            if (*p == L'r')
                share |= FILE_SHARE_READ;
            else if (*p == L'w')
                share |= FILE_SHARE_WRITE;
            else if (*p == L'd')
                share |= FILE_SHARE_DELETE;
        }
        first = 3;
    }
    if (first >= argc) {
        std::fwprintf(stderr, L"usage: holdopen.exe [-share rwd] FILE...\n");
        return 2;
    }
    for (int i = first; i < argc; ++i) {
        // The handles stay open until the process ends; nothing closes them.
        HANDLE h = CreateFileW(argv[i], GENERIC_READ, share, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            std::wprintf(L"cannot open %ls: error %lu\n", argv[i], GetLastError());
            std::fflush(stdout);
            return 1;
        }
        std::wprintf(L"held %ls\n", argv[i]);
    }
    std::wprintf(L"ready\n");
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}
