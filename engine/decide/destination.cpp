#include "engine/decide/destination.h"

#include <cstring>
#include <map>

#include "common/quote.h"
#include "common/lists.h"
#include "platform/path_parts.h"
#include "platform/registry.h"
#include "platform/system_error.h"

namespace vt {

namespace {

constexpr size_t kDestinationSize = 259;    // the folder: at most 258 characters
constexpr size_t kExpansionMax = 4095;      // characters of an expansion
constexpr size_t kReferenceSize = 4095;     // a section reference resolves into this
constexpr size_t kRegistryFieldSize = 260;  // expanded subkey and value name
constexpr DWORD kRegistryValueSize = 4095;
// References between entry sections nest at most this deep; a loop is caught by it.
constexpr int kMaxReferenceDepth = 8;
// Each section is resolved once per destination, so this bounds the work of one
// destination whatever the references repeat.
constexpr size_t kMaxSectionsResolved = 1024;

// Why the product folder cannot be had, in words: a value that is there but
// may not be read is not taken for one that is missing.
std::string ProductFolderProblem(const CProductFolder& folder)
{
    if (folder.status == RegRead::TooLong)
        return "is longer than 259 characters";
    if (folder.error != 0 && folder.error != ERROR_FILE_NOT_FOUND)
        return "cannot be read (error " + std::to_string(folder.error) + ": " +
               SystemErrorText(folder.error) + ")";
    return "is not registered";
}

// One resolution. A fault fails it as a whole, whatever the reference it
// happened in: a loop or too deep a chain of references, or a '%' never closed.
class CResolver {
public:
    CResolver(const CControlReader& control, const CRunContext& context,
              const CMachineFacts& machine, CDestinationTrace& trace)
        : m_control(control), m_context(context), m_machine(machine), m_trace(trace)
    {
    }

    // The destination of one section into out (at most size - 1 characters). A
    // path that fails part-way leaves the part before the failure in out.
    bool Resolve(const CDestinationSpec& spec, std::string& out, size_t size);
    bool Faulted() const { return m_fault; }

private:
    bool FromRegistry(const std::string& location, std::string& out, size_t size);
    bool ExpandPathMacros(const std::string& text, std::string& out, size_t size);
    bool Replacement(const std::string& name, std::string& replacement);

    void Note(const std::string& text) const
    {
        m_trace.notes.push_back(std::string(static_cast<size_t>(m_depth) * 2, ' ') + text);
    }
    void TooLong(const std::string& text) const
    {
        Note(text);
        if (m_trace.tooLong.empty())
            m_trace.tooLong = text;
    }

    const CControlReader& m_control;
    const CRunContext& m_context;
    const CMachineFacts& m_machine;
    CDestinationTrace& m_trace;
    int m_depth = 0;
    bool m_fault = false;
    std::string m_section;  // whose value is being expanded
    // The text each referred section resolved to, by its name folded.
    std::map<std::string, std::string> m_resolved;
};

bool CResolver::Resolve(const CDestinationSpec& spec, std::string& out, size_t size)
{
    // The macros of this section's value are this section's, until it is done.
    const std::string outer = m_section;
    m_section = spec.section;
    struct Restore {
        std::string& section;
        const std::string& outer;
        ~Restore() { section = outer; }
    } restore{m_section, outer};

    const std::string where = "[" + spec.section + "]";
    if (spec.method.empty()) {
        Note(where + " has no Method");
        return false;
    }
    if (!spec.locationFound) {
        Note(where + " Method " + spec.method + ": no key " + spec.method +
             " gives the destination");
        return false;
    }
    if (!spec.fits) {
        // A cut Method or location would name another key, folder or value.
        TooLong(where + " Method or " + spec.method + " is longer than it can be read whole");
        m_fault = true;
        return false;
    }
    Note(where + " " + spec.method + "=" + spec.location);
    if (m_context.rules.EqualNoCase(spec.method.c_str(), "registry"))
        return FromRegistry(spec.location, out, size);
    if (m_context.rules.EqualNoCase(spec.method.c_str(), "path"))
        return ExpandPathMacros(spec.location, out, size);
    Note(where + " Method " + spec.method + " is neither path nor registry: the destination "
         "is empty (the root of the current drive)");
    return true;
}

bool CResolver::FromRegistry(const std::string& location, std::string& out, size_t size)
{
    const CCharRules& rules = m_context.rules;
    std::string root(kNameItemSize, '\0');
    std::string subkey(kRegistryItemSize, '\0');
    std::string valueName(kRegistryItemSize, '\0');
    const char* rest = GetNextListItem(location.c_str(), &root[0], kNameItemSize, ',', rules);
    rest = GetNextListItem(rest, &subkey[0], kRegistryItemSize, ',', rules);
    GetNextListItem(rest, &valueName[0], kRegistryItemSize, ',', rules);
    root.resize(std::strlen(root.c_str()));
    subkey.resize(std::strlen(subkey.c_str()));
    valueName.resize(std::strlen(valueName.c_str()));

    // A field whose expansion fails would name another key or value: nothing is read.
    std::string expandedKey;
    std::string expandedName;
    if (!ExpandPathMacros(subkey, expandedKey, kRegistryFieldSize) ||
        !ExpandPathMacros(valueName, expandedName, kRegistryFieldSize)) {
        TooLong("the subkey or value name does not expand within 259 characters");
        return false;
    }

    HKEY rootKey;
    if (root == "HKEY_LOCAL_MACHINE")
        rootKey = m_context.machineRoot;
    else if (root == "HKEY_CURRENT_USER")
        rootKey = HKEY_CURRENT_USER;
    else if (root == "HKEY_CLASSES_ROOT")
        rootKey = HKEY_CLASSES_ROOT;
    else {
        Note("registry root " + Quote(root) + " is none of HKEY_LOCAL_MACHINE, "
             "HKEY_CURRENT_USER, HKEY_CLASSES_ROOT (upper case)");
        return false;
    }

    const std::string keyName = root + "\\" + expandedKey;
    const std::string where = keyName + " value " + Quote(expandedName);
    std::string value;
    m_trace.registryRead = true;
    switch (MachineReads(m_context).ReadRegistryText(rootKey, expandedKey, expandedName,
                                                     kRegistryValueSize, value)) {
    case RegistryAnswer::NoKey: Note("registry key " + keyName + " cannot be opened"); return false;
    case RegistryAnswer::NoValue: Note("registry " + where + " cannot be read"); return false;
    case RegistryAnswer::Found: break;
    }
    Note("registry " + where + " = " + Quote(value));
    if (value.size() >= size) {
        TooLong("the folder is longer than the destination can hold");
        return false;
    }
    out = value;
    return true;
}

// The text a macro stands for; false when the resolution faults.
bool CResolver::Replacement(const std::string& name, std::string& replacement)
{
    const MacroKind kind = ClassifyMacro(name.c_str());
    m_trace.macros.push_back(CMacroUse{m_section, name, kind});
    replacement.clear();
    switch (kind) {
    case MacroKind::WindowsDir:
    case MacroKind::SystemDir: {
        const IMachineReads& reads = MachineReads(m_context);
        replacement = FolderWithoutSeparator(
            kind == MacroKind::WindowsDir ? reads.WindowsFolder() : reads.SystemFolder(),
            m_context.rules);
        return true;
    }
    case MacroKind::AppDir:
        // A folder that cannot be known is no folder: standing for nothing, it
        // would send the files to the root of the current drive.
        if (m_machine.appDirectory.status != RegRead::Ok) {
            Note(std::string("%APPDIR%: the product folder ") +
                 ProductFolderProblem(m_machine.appDirectory) +
                 ": the destination cannot be known");
            m_trace.noAppDir = true;
            m_fault = true;
            return false;
        }
        replacement = m_machine.appDirectory.text;
        replacement = FolderWithoutSeparator(replacement, m_context.rules);
        return true;
    case MacroKind::SectionReference:
        break;
    }
    // Another entry section's destination, whatever its own result.
    if (m_depth >= kMaxReferenceDepth) {
        Note("%" + name + "%: references between sections nest deeper than " +
             std::to_string(kMaxReferenceDepth) + " (a loop?)");
        m_trace.tooDeep = true;
        m_fault = true;
        return false;
    }
    // Section names ignore the case of ASCII letters, as the profile functions
    // do; a trail byte equal to a letter still tells two names apart.
    const std::string key = m_context.rules.FoldAsciiUpper(name);
    const auto known = m_resolved.find(key);
    if (known != m_resolved.end()) {
        replacement = known->second;
        return true;
    }
    if (m_resolved.size() >= kMaxSectionsResolved) {
        Note("%" + name + "%: more than " + std::to_string(kMaxSectionsResolved) +
             " sections are referred to");
        m_trace.tooDeep = true;
        m_fault = true;
        return false;
    }
    ++m_depth;
    Resolve(ReadDestinationSpec(m_control, name), replacement, kReferenceSize);
    --m_depth;
    if (m_fault)
        return false;
    m_resolved.emplace(key, replacement);
    return true;
}

bool CResolver::ExpandPathMacros(const std::string& text, std::string& out, size_t size)
{
    out.clear();
    bool result = true;
    std::string expanded;
    for (const char* p = text.c_str(); *p != '\0';) {
        if (*p != '%') {
            // Ordinary characters are checked against the destination at the end;
            // here only against what an expansion can hold.
            if (expanded.size() >= kExpansionMax) {
                result = false;
                break;
            }
            expanded += *p++;
            continue;
        }
        const char* close = m_context.rules.FindChar(p + 1, '%');
        if (close == nullptr) {
            Note("a '%' without its closing '%' in " + Quote(text));
            m_trace.unclosed = true;
            m_fault = true;  // the name would run to the end of the text
            return false;
        }
        const std::string name(p + 1, close);
        p = close + 1;
        std::string replacement;
        if (!Replacement(name, replacement))
            return false;
        Note("%" + name + "% = " + Quote(replacement));
        if (expanded.size() + replacement.size() >= size ||
            expanded.size() + replacement.size() > kExpansionMax) {
            TooLong("the expansion is longer than the destination can hold");
            result = false;
            break;
        }
        expanded += replacement;
    }
    if (expanded.size() >= size) {
        TooLong("the expansion is longer than the destination can hold");
        return false;
    }
    out = expanded;
    return result;
}

} // namespace

CDestination GetDestination(const CDestinationSpec& spec, const CControlReader& control,
                            const CRunContext& context, const CMachineFacts& machine)
{
    CDestination destination;
    CResolver resolver(control, context, machine, destination.trace);
    std::string folder;
    destination.found = resolver.Resolve(spec, folder, kDestinationSize) && !resolver.Faulted();
    if (destination.found)
        destination.folder = folder;
    return destination;
}

} // namespace vt
