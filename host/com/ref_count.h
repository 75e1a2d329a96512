// Reference counting and QueryInterface for the host's COM objects: a class
// that uses it supplies `void* Query(REFIID)` answering its interfaces or null.
#pragma once

#include <atomic>

#include "platform/com.h"

// Leaves the class in its private section.
#define HOST_COM_REFCOUNT                                    \
 public:                                                     \
  ULONG AddRef() override { return ++refs_; }                \
  ULONG Release() override {                                 \
    ULONG r = --refs_;                                       \
    if (r == 0) delete this;                                 \
    return r;                                                \
  }                                                          \
  HRESULT QueryInterface(REFIID riid, void** ppv) override { \
    if (!ppv) return E_POINTER;                              \
    *ppv = Query(riid);                                      \
    if (!*ppv) return E_NOINTERFACE;                         \
    AddRef();                                                \
    return S_OK;                                             \
  }                                                          \
                                                             \
 private:                                                    \
  std::atomic<ULONG> refs_{0};
