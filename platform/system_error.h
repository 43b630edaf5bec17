// The system's own words for an error code.
#pragma once

#include <windows.h>

#include <string>

namespace vt {

// What one step of the system came to: done, or the system's error code, taken
// right after the call that failed so that nothing done later can change it.
class [[nodiscard]] CSysResult {
public:
    CSysResult() = default;  // done

    // done, or the failure of the call just made (GetLastError now).
    static CSysResult Of(bool done) { return done ? CSysResult() : Failed(GetLastError()); }
    static CSysResult Failed(DWORD error) { return CSysResult(error); }

    explicit operator bool() const { return !m_failed; }
    // The system's code of the failure; 0 when the step was done, or when the
    // system gave none.
    DWORD Error() const { return m_error; }

private:
    explicit CSysResult(DWORD error) : m_error(error), m_failed(true) {}

    DWORD m_error = 0;
    bool m_failed = false;
};

// The system's message for code in the ANSI code page, without its line end;
// "no text for this code" when the system has none.
std::string SystemErrorText(DWORD code);

} // namespace vt
