#include <cstring>
#include <string>

#include "common/control_file.h"
#include "engine/lists.h"
#include "engine/reasons.h"
#include "engine/replacelib.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace vt {

namespace {

constexpr DWORD kMethodSize = 259;
constexpr DWORD kLocationSize = 4095;
constexpr size_t kExpansionMax = 4095;     // characters of an expansion
constexpr int kReferenceBufferSize = 4095; // a section reference resolves into this
constexpr size_t kRegistryFieldSize = 260; // expanded subkey and value name
constexpr DWORD kRegistryValueSize = 4095;
// References between entry sections nest at most this deep; a loop is caught by it.
constexpr int kMaxReferenceDepth = 8;

void DropOneTrailingBackslash(std::string& text)
{
    if (!text.empty() && text.back() == '\\')
        text.pop_back();
}

} // namespace

// A resolution that must fail as a whole, whatever the reference it happened
// in: a loop or too deep a chain of references, or a '%' never closed.
struct CReplaceLibApp::CResolveState {
    int depth = 0;
    bool fault = false;
    CDestinationTrace* trace = nullptr;  // how the destination was found, when asked
    const char* section = "";            // whose value is being expanded

    void Note(const CString& text) const
    {
        if (trace != nullptr)
            trace->notes.push_back(CString(static_cast<size_t>(depth) * 2, ' ') + text);
    }
    void Macro(const std::string& name, MacroKind kind) const
    {
        if (trace != nullptr)
            trace->macros.push_back(CMacroUse{section, name, kind});
    }
    void TooLong(const CString& text) const
    {
        Note(text);
        if (trace != nullptr && trace->tooLong.empty())
            trace->tooLong = text;
    }
};

MacroKind ClassifyMacro(const char* name)
{
    if (std::strcmp(name, "WINDIR") == 0)
        return MacroKind::WindowsDir;
    if (std::strcmp(name, "WINSYSDIR") == 0)
        return MacroKind::SystemDir;
    if (std::strcmp(name, "APPDIR") == 0)
        return MacroKind::AppDir;
    return MacroKind::SectionReference;
}

bool CReplaceLibApp::GetDestination(const char* section, char* destination, int size,
                                    CDestinationTrace* trace)
{
    CResolveState state;
    state.trace = trace;
    const bool ok = GetDestination(section, destination, size, state);
    return ok && !state.fault;
}

bool CReplaceLibApp::GetRegistryDestination(const char* location, char* destination, int size)
{
    CResolveState state;
    const bool ok = GetRegistryDestination(location, destination, size, state);
    return ok && !state.fault;
}

bool CReplaceLibApp::ExpandPathMacros(const char* text, char* destination, int size)
{
    CResolveState state;
    const bool ok = ExpandPathMacros(text, destination, size, state);
    return ok && !state.fault;
}

bool CReplaceLibApp::GetDestination(const char* section, char* destination, int size,
                                    CResolveState& state)
{
    // The macros of this section's value are this section's, until it is done.
    struct SectionScope {
        CResolveState& state;
        const char* outer;
        ~SectionScope() { state.section = outer; }
    } scope{state, state.section};
    state.section = section;

    const CString where = "[" + CString(section) + "]";
    char method[kMethodSize];
    if (ReadEntry(section, kKeyMethod, "", method, sizeof method) == 0) {
        state.Note(where + " has no Method");
        return false;
    }
    std::string location(kLocationSize, '\0');
    if (ReadEntry(section, method, "", &location[0], kLocationSize) == 0) {
        state.Note(where + " Method " + method + ": no key " + method + " gives the destination");
        return false;
    }
    state.Note(where + " " + method + "=" + location.c_str());
    if (m_rules.EqualNoCase(method, "registry"))
        return GetRegistryDestination(location.c_str(), destination, size, state);
    if (m_rules.EqualNoCase(method, "path"))
        return ExpandPathMacros(location.c_str(), destination, size, state);
    // Another method: the destination stays as the caller left it.
    state.Note(where + " Method " + method + " is neither path nor registry: the destination "
               "is empty (the root of the current drive)");
    return true;
}

bool CReplaceLibApp::GetRegistryDestination(const char* location, char* destination,
                                            int size, CResolveState& state)
{
    std::string root(kNameItemSize, '\0');
    std::string subkey(kRegistryItemSize, '\0');
    std::string valueName(kRegistryItemSize, '\0');
    const char* rest = GetNextListItem(location, &root[0], kNameItemSize, ',', m_rules);
    rest = GetNextListItem(rest, &subkey[0], kRegistryItemSize, ',', m_rules);
    GetNextListItem(rest, &valueName[0], kRegistryItemSize, ',', m_rules);

    // A field whose expansion fails would name another key or value: nothing is read.
    char expandedKey[kRegistryFieldSize] = {};
    char expandedName[kRegistryFieldSize] = {};
    if (!ExpandPathMacros(subkey.c_str(), expandedKey, sizeof expandedKey, state) ||
        !ExpandPathMacros(valueName.c_str(), expandedName, sizeof expandedName, state)) {
        state.TooLong("the subkey or value name does not expand within 259 characters");
        return false;
    }

    HKEY rootKey;
    if (std::strcmp(root.c_str(), "HKEY_LOCAL_MACHINE") == 0)
        rootKey = m_hMachineRoot;
    else if (std::strcmp(root.c_str(), "HKEY_CURRENT_USER") == 0)
        rootKey = HKEY_CURRENT_USER;
    else if (std::strcmp(root.c_str(), "HKEY_CLASSES_ROOT") == 0)
        rootKey = HKEY_CLASSES_ROOT;
    else {
        state.Note("registry root " + Quote(root.c_str()) + " is none of HKEY_LOCAL_MACHINE, "
                   "HKEY_CURRENT_USER, HKEY_CLASSES_ROOT (upper case)");
        return false;
    }

    const CString keyName = CString(root.c_str()) + "\\" + expandedKey;
    const CString where = keyName + " value " + Quote(expandedName);
    CRegKey key = OpenRegKey(rootKey, expandedKey, KEY_READ);
    if (!key) {
        state.Note("registry key " + keyName + " cannot be opened");
        return false;
    }
    std::string value(kRegistryValueSize, '\0');
    if (!ReadRegText(key.Get(), expandedName, &value[0], kRegistryValueSize)) {
        state.Note("registry " + where + " cannot be read");
        return false;
    }
    state.Note("registry " + where + " = " + Quote(value.c_str()));
    if (size <= 0 || !CopyText(destination, static_cast<size_t>(size), value.c_str())) {
        state.TooLong("the folder is longer than the destination can hold");
        return false;
    }
    return true;
}

bool CReplaceLibApp::ExpandPathMacros(const char* text, char* destination, int size,
                                      CResolveState& state)
{
    if (text == nullptr || destination == nullptr || size <= 0)
        return false;
    const size_t limit = static_cast<size_t>(size);
    std::string out;
    bool result = true;
    for (const char* p = text; *p != '\0';) {
        if (*p != '%') {
            // Ordinary characters are checked against the destination at the end;
            // here only against what an expansion can hold.
            if (out.size() >= kExpansionMax) {
                result = false;
                break;
            }
            out += *p++;
            continue;
        }
        const char* close = m_rules.FindChar(p + 1, '%');
        if (close == nullptr) {
            state.Note("a '%' without its closing '%' in " + Quote(text));
            if (state.trace != nullptr)
                state.trace->unclosed = true;
            state.fault = true;  // the name would run to the end of the text
            return false;
        }
        const std::string name(p + 1, close);
        p = close + 1;

        std::string replacement(kReferenceBufferSize + 1, '\0');
        char* buffer = &replacement[0];
        const MacroKind kind = ClassifyMacro(name.c_str());
        state.Macro(name, kind);
        if (kind == MacroKind::WindowsDir) {
            const UINT n = GetWindowsDirectoryA(buffer, kReferenceBufferSize);
            replacement.resize(n < static_cast<UINT>(kReferenceBufferSize) ? n : 0);
            DropOneTrailingBackslash(replacement);
        } else if (kind == MacroKind::SystemDir) {
            const UINT n = GetSystemDirectoryA(buffer, kReferenceBufferSize);
            replacement.resize(n < static_cast<UINT>(kReferenceBufferSize) ? n : 0);
            DropOneTrailingBackslash(replacement);
        } else if (kind == MacroKind::AppDir) {
            GetAppDirectory(buffer, kReferenceBufferSize);
            replacement.resize(std::strlen(buffer));
            DropOneTrailingBackslash(replacement);
        } else {
            // Another entry section's destination, whatever its own result.
            if (state.depth >= kMaxReferenceDepth) {
                state.Note("%" + name + "%: references between sections nest deeper than " +
                           std::to_string(kMaxReferenceDepth) + " (a loop?)");
                if (state.trace != nullptr)
                    state.trace->tooDeep = true;
                state.fault = true;
                return false;
            }
            ++state.depth;
            GetDestination(name.c_str(), buffer, kReferenceBufferSize, state);
            --state.depth;
            if (state.fault)
                return false;
            replacement.resize(std::strlen(buffer));
        }
        state.Note("%" + name + "% = " + Quote(replacement));
        if (out.size() + replacement.size() >= limit ||
            out.size() + replacement.size() > kExpansionMax) {
            state.TooLong("the expansion is longer than the destination can hold");
            result = false;
            break;
        }
        out += replacement;
    }
    if (out.size() >= limit) {
        state.TooLong("the expansion is longer than the destination can hold");
        return false;
    }
    std::memcpy(destination, out.c_str(), out.size() + 1);
    return result;
}

} // namespace vt
