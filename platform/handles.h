// Move-only owners for every kind of Windows handle the binaries hold.
// Each owner closes its handle exactly once, when it goes out of scope.
#pragma once

#include <windows.h>

namespace vt {

template <typename Traits>
class CUniqueHandle {
public:
    using Handle = typename Traits::Handle;

    CUniqueHandle() = default;
    explicit CUniqueHandle(Handle h) : m_h(h) {}
    ~CUniqueHandle() { Reset(); }

    CUniqueHandle(const CUniqueHandle&) = delete;
    CUniqueHandle& operator=(const CUniqueHandle&) = delete;
    CUniqueHandle(CUniqueHandle&& other) noexcept : m_h(other.Release()) {}
    CUniqueHandle& operator=(CUniqueHandle&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }

    bool IsValid() const { return !Traits::IsNull(m_h); }
    explicit operator bool() const { return IsValid(); }
    Handle Get() const { return m_h; }

    // Gives up ownership without closing.
    Handle Release()
    {
        Handle h = m_h;
        m_h = Traits::Null();
        return h;
    }

    // Closing keeps the last error: an owner that goes out of scope between a
    // failed call and the reading of its code must not change the code.
    void Reset(Handle h = Traits::Null())
    {
        if (IsValid()) {
            const DWORD error = GetLastError();
            Traits::Close(m_h);
            SetLastError(error);
        }
        m_h = h;
    }

private:
    Handle m_h = Traits::Null();
};

struct RegKeyTraits {
    using Handle = HKEY;
    static Handle Null() { return nullptr; }
    static bool IsNull(Handle h) { return h == nullptr; }
    static void Close(Handle h) { RegCloseKey(h); }
};

struct FindHandleTraits {
    using Handle = HANDLE;
    static Handle Null() { return INVALID_HANDLE_VALUE; }
    static bool IsNull(Handle h) { return h == INVALID_HANDLE_VALUE || h == nullptr; }
    static void Close(Handle h) { FindClose(h); }
};

struct LibraryTraits {
    using Handle = HMODULE;
    static Handle Null() { return nullptr; }
    static bool IsNull(Handle h) { return h == nullptr; }
    static void Close(Handle h) { FreeLibrary(h); }
};

// Kernel objects closed with CloseHandle: mutexes, process tokens.
struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Null() { return nullptr; }
    static bool IsNull(Handle h) { return h == nullptr || h == INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { CloseHandle(h); }
};

using CRegKey = CUniqueHandle<RegKeyTraits>;
using CFindHandle = CUniqueHandle<FindHandleTraits>;
using CLibrary = CUniqueHandle<LibraryTraits>;
using CKernelHandle = CUniqueHandle<KernelHandleTraits>;

} // namespace vt
