#include "platform/progress_window.h"

#include <commctrl.h>

#include <vector>

#include "platform/fs_redirection.h"

namespace vt {

namespace {

constexpr WORD kFirstLineId = 101;
constexpr WORD kSecondLineId = 102;
constexpr WORD kBarId = 103;
constexpr WORD kStaticClassAtom = 0x0082;

// A dialog template built in memory rather than kept as a resource, so that the
// window needs nothing of the module that shows it.
class CDialogTemplate {
public:
    CDialogTemplate(DWORD style, short cx, short cy, WORD items)
    {
        AddDword(style);
        AddDword(0);  // extended style
        m_words.push_back(items);
        AddBox(0, 0, cx, cy);
        m_words.push_back(0);  // no menu
        m_words.push_back(0);  // the standard dialog class
        AddText("");           // the caption is set afterwards, in the code page's characters
        m_words.push_back(8);  // DS_SETFONT: 8 points
        AddText("MS Sans Serif");
    }

    void AddStatic(WORD id, DWORD style, short x, short y, short cx, short cy)
    {
        StartItem(id, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy);
        m_words.push_back(0xFFFF);
        m_words.push_back(kStaticClassAtom);
        EndItem();
    }

    void AddControl(WORD id, const char* className, short x, short y, short cx, short cy)
    {
        StartItem(id, WS_CHILD | WS_VISIBLE, x, y, cx, cy);
        AddText(className);
        EndItem();
    }

    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

private:
    void AddDword(DWORD value)
    {
        m_words.push_back(LOWORD(value));
        m_words.push_back(HIWORD(value));
    }
    void AddBox(short x, short y, short cx, short cy)
    {
        for (short value : {x, y, cx, cy})
            m_words.push_back(static_cast<WORD>(value));
    }
    // The template's names are ASCII: each character widens to itself.
    void AddText(const char* text)
    {
        for (const char* p = text; *p != '\0'; ++p)
            m_words.push_back(static_cast<unsigned char>(*p));
        m_words.push_back(0);
    }
    void StartItem(WORD id, DWORD style, short x, short y, short cx, short cy)
    {
        if (m_words.size() % 2 != 0)
            m_words.push_back(0);  // each item starts on a DWORD boundary
        AddDword(style);
        AddDword(0);
        AddBox(x, y, cx, cy);
        m_words.push_back(id);
    }
    void EndItem()
    {
        m_words.push_back(0);  // the item's title
        m_words.push_back(0);  // no creation data
    }

    std::vector<WORD> m_words;
};

INT_PTR CALLBACK ProgressProc(HWND /*window*/, UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_CLOSE:    // Alt+F4: the run is not the user's to stop half-way
    case WM_COMMAND:  // Escape or Enter would end a dialog; this one ends with the run
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

CProgressWindow::CProgressWindow(const char* caption)
{
    const CUsualFileSystem usual;
    InitCommonControls();
    // A caption bar without a system menu: no close button.
    CDialogTemplate dialog(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER | DS_SETFONT, 240, 56, 3);
    dialog.AddStatic(kFirstLineId, SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, 7, 7, 226, 9);
    dialog.AddStatic(kSecondLineId, SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, 7, 19, 226, 9);
    dialog.AddControl(kBarId, PROGRESS_CLASSA, 7, 34, 226, 12);
    m_window.Reset(
        CreateDialogIndirectParamA(GetModuleHandleA(nullptr), dialog.Get(), nullptr, ProgressProc, 0));
    if (!m_window)
        return;
    HWND window = m_window.Get();
    SetWindowTextA(window, caption != nullptr ? caption : "");
    SendDlgItemMessageA(window, kBarId, PBM_SETRANGE, 0, MAKELPARAM(0, kProgressBarRange));
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
}

void CProgressWindow::Show(const char* firstLine, const char* secondLine, int position)
{
    if (!m_window)
        return;
    const CUsualFileSystem usual;
    HWND window = m_window.Get();
    if (firstLine != nullptr)
        SetDlgItemTextA(window, kFirstLineId, firstLine);
    if (secondLine != nullptr)
        SetDlgItemTextA(window, kSecondLineId, secondLine);
    SendDlgItemMessageA(window, kBarId, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    Pump();
}

void CProgressWindow::Pump()
{
    const CUsualFileSystem usual;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Not ours: whoever called the library runs the loop that ends on it.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

} // namespace vt
