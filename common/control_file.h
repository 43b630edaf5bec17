// Names in the control file that both binaries read.
#pragma once

#include <cstddef>

namespace vt {

constexpr const char kControlSection[] = "Control";
// The keys of [Control]. Every reader of [Control] names its key by this list
// (CControlReader::Read with a ControlKey), so that the keys the updater reads
// there are the ones it lists, and a key of [Control] it does not list is read
// by nothing (Vtcheck warns of it).
enum class ControlKey {
    Title,
    DllName,
    VersionAddChar,
    Reboot,
    LogFile,
    RequireHashes,  // non-zero: every file an update copies must have its hash in [Hashes]
    Undo,           // non-zero: what the run replaces is kept so that the update can be taken back
};
constexpr const char* kControlKeys[] = {"Title",   "DllName",       "VersionAddChar", "Reboot",
                                        "LogFile", "RequireHashes", "Undo"};
constexpr size_t kControlKeyCount = sizeof kControlKeys / sizeof kControlKeys[0];
static_assert(kControlKeyCount == static_cast<size_t>(ControlKey::Undo) + 1,
              "a name for every key of [Control]");
constexpr const char* ControlKeyName(ControlKey key)
{
    return kControlKeys[static_cast<size_t>(key)];
}
// Reboot when the key is absent or empty: replacements wait for the restart.
constexpr int kDefaultReboot = 1;
constexpr const char kDefaultDllName[] = "Vtswap.dll";

// The SHA-256 of each source, keyed by the item as File lists it.
constexpr const char kHashesSection[] = "Hashes";

// A control file's path is read into a buffer of this size, terminating zero
// included: a longer path is refused, since a path cut short would name another file.
constexpr size_t kControlPathSize = 4096;

// Entry-section keys.
constexpr const char kKeyMethod[] = "Method";
constexpr const char kKeyOs[] = "OS";
constexpr const char kKeyAvailableVer[] = "AvailableVer";
constexpr const char kKeyPort[] = "Port";
constexpr const char kKeyMdl[] = "MDL";
constexpr const char kKeyModel[] = "Model";
constexpr const char kKeyFile[] = "File";

// The buffers entry-section values are read with, terminating zero included.
constexpr size_t kMethodSize = 259;
constexpr size_t kListSize = 259;       // OS, AvailableVer, Port, MDL, Model
constexpr size_t kFileListSize = 4095;
constexpr size_t kLocationSize = 4095;  // the key Method names: path or registry

} // namespace vt
