// Class objects a running program offers to the COM library of its process.
#pragma once

#include "platform/com.h"

inline constexpr DWORD REGCLS_SINGLEUSE = 0, REGCLS_MULTIPLEUSE = 1;

// Offers `object` (its IClassFactory) for the class while the program runs;
// CoCreateInstance then uses it before any registered library. Answers a
// cookie for the revocation. The object is held until revoked.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* object, DWORD context, DWORD flags,
                              DWORD* cookie);
// Withdraws an offered class object; an unknown cookie answers E_INVALIDARG.
HRESULT CoRevokeClassObject(DWORD cookie);
