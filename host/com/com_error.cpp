// Default texts of COM errors.
#include <cstdio>

#include "platform/com.h"

std::string ComError::DefaultText(HRESULT hr) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "COM error 0x%08X", static_cast<unsigned>(hr));
  return buf;
}
