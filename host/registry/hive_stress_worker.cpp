// One process of the hive stress test: writes its own values and a shared
// one, or reads them, and reports every failure it saw.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/registry/prefix.h"
#include "platform/registry.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: hive_stress_worker PREFIX write|read ID COUNT\n");
    return 2;
  }
  host::registry::UsePrefix(argv[1]);
  const std::string mode = argv[2], id = argv[3];
  const int count = std::atoi(argv[4]);
  const std::string keyPath = "Software\\Stress";
  int failures = 0, reads = 0;
  for (int i = 0; i < count; ++i) {
    HKEY key = nullptr;
    LSTATUS s = RegCreateKeyEx(HKEY_CURRENT_USER, keyPath, KEY_ALL_ACCESS, &key);
    if (s != ERROR_SUCCESS) {
      std::fprintf(stderr, "worker %s: open failed: %s\n", id.c_str(), RegErrorText(s).c_str());
      ++failures;
      continue;
    }
    if (mode == "write") {
      // A value of its own for every write, so that a lost one shows, and a
      // value every writer fights over.
      const std::string own = "w" + id + "-" + std::to_string(i);
      for (const std::string& name : {own, std::string("shared")}) {
        s = RegSetValueEx(key, name, REG_SZ, own);
        if (s != ERROR_SUCCESS) {
          std::fprintf(stderr, "worker %s: write failed: %s\n", id.c_str(),
                       RegErrorText(s).c_str());
          ++failures;
        }
      }
    } else {
      std::string data;
      s = RegQueryValueEx(key, "shared", nullptr, &data);
      if (s == ERROR_SUCCESS) {
        ++reads;
      } else if (s != ERROR_FILE_NOT_FOUND) {
        std::fprintf(stderr, "worker %s: read failed: %s\n", id.c_str(), RegErrorText(s).c_str());
        ++failures;
      }
    }
    RegCloseKey(key);
  }
  std::printf("%s %s failures=%d reads=%d\n", mode.c_str(), id.c_str(), failures, reads);
  return failures == 0 ? 0 : 1;
}
