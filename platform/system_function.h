// A function of a system library looked up at run time: one that Windows 95 or
// NT 4.0 lacks would, imported, keep the program from loading there at all.
#pragma once

#include <windows.h>

namespace vt {

// The function name of module (already loaded), or null when this Windows has none.
template <typename Fn>
Fn SystemFunction(const char* module, const char* name)
{
    HMODULE handle = GetModuleHandleA(module);
    if (handle == nullptr)
        return nullptr;
    FARPROC address = GetProcAddress(handle, name);
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(address));
}

template <typename Fn>
Fn Kernel32Function(const char* name)
{
    return SystemFunction<Fn>("kernel32.dll", name);
}

} // namespace vt
