// Names in the control file that both binaries read.
#pragma once

#include <cstddef>

namespace vt {

constexpr const char kControlSection[] = "Control";
constexpr const char kKeyTitle[] = "Title";
constexpr const char kKeyDllName[] = "DllName";
constexpr const char kKeyVersionAddChar[] = "VersionAddChar";
constexpr const char kKeyReboot[] = "Reboot";
// Reboot when the key is absent or empty: replacements wait for the restart.
constexpr int kDefaultReboot = 1;
constexpr const char kDefaultDllName[] = "Vtswap.dll";
// Non-zero: every file an update copies must have its hash in [Hashes].
constexpr const char kKeyRequireHashes[] = "RequireHashes";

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
