// Fixed-width types and handle kinds shared by the system and the host.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using INT = std::int32_t;
using BOOL = std::int32_t;
using HRESULT = std::int32_t;
using LSTATUS = std::int32_t;
using LCID = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ATOM = std::uint16_t;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Each handle kind is a distinct pointer type that is never dereferenced, so a
// font cannot be passed where a window is expected.
#define MARGINO_DECLARE_HANDLE(name) \
  struct name##__;                   \
  using name = name##__*

MARGINO_DECLARE_HANDLE(HWND);
MARGINO_DECLARE_HANDLE(HKEY);
MARGINO_DECLARE_HANDLE(HINSTANCE);
MARGINO_DECLARE_HANDLE(HMENU);
MARGINO_DECLARE_HANDLE(HDC);
MARGINO_DECLARE_HANDLE(HFONT);
MARGINO_DECLARE_HANDLE(HPEN);
MARGINO_DECLARE_HANDLE(HBRUSH);
MARGINO_DECLARE_HANDLE(HICON);
MARGINO_DECLARE_HANDLE(HCURSOR);
MARGINO_DECLARE_HANDLE(HBITMAP);
MARGINO_DECLARE_HANDLE(HGDIOBJ);
MARGINO_DECLARE_HANDLE(HIMAGELIST);

using HMODULE = HINSTANCE;

template <class H>
inline H HandleFromValue(std::uintptr_t v) {
  return reinterpret_cast<H>(v);
}
template <class H>
inline std::uintptr_t HandleValue(H h) {
  return reinterpret_cast<std::uintptr_t>(h);
}
