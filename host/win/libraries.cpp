// Libraries loaded by their platform names, and the version the host reports.
#include <dlfcn.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system.h"

namespace {

// "NAME.DLL" is the host's "name.so"; other names stay as they are.
std::string HostFileName(std::string_view name) {
  std::string file(name);
  if (file.size() > 4) {
    std::string ext = file.substr(file.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".dll") {
      file = file.substr(0, file.size() - 4);
      for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      file += ".so";
    }
  }
  return file;
}

// Where libraries named without a folder are looked for.
std::vector<std::string> SearchFolders() {
  std::vector<std::string> folders;
  if (const char* path = std::getenv("MARGINO_LIBRARY_PATH")) {
    std::string all(path);
    for (std::size_t at = 0; at <= all.size();) {
      std::size_t end = all.find(':', at);
      if (end == std::string::npos) end = all.size();
      if (end > at) folders.push_back(all.substr(at, end - at));
      at = end + 1;
    }
    return folders;
  }
  // Beside the host runtime, where the build and an installation put its libraries.
  std::string self =
      GetModuleFileName(GetModuleHandleFromAddress(reinterpret_cast<const void*>(&SearchFolders)));
  if (!self.empty()) folders.push_back(std::filesystem::path(self).parent_path().string());
  return folders;
}

}  // namespace

HMODULE LoadLibrary(std::string_view name) {
  if (name.empty()) return nullptr;
  const std::string file = HostFileName(name);
  std::vector<std::string> candidates;
  if (file.find('/') != std::string::npos)
    candidates.push_back(file);
  else
    for (const std::string& folder : SearchFolders()) candidates.push_back(folder + "/" + file);
  for (const std::string& path : candidates) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    // The code stays mapped after FreeLibrary: a module that frees a library
    // from its static destructors at exit must not pull code out from under
    // the exit sequence, which may still run that library's own finalisers.
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
      return static_cast<HMODULE>(handle);
  }
  return nullptr;
}

void* GetProcAddress(HMODULE module, std::string_view name) {
  if (!module || name.empty()) return nullptr;
  return dlsym(static_cast<void*>(module), std::string(name).c_str());
}

BOOL FreeLibrary(HMODULE module) {
  return module && dlclose(static_cast<void*>(module)) == 0 ? TRUE : FALSE;
}

BOOL GetVersionEx(OSVERSIONINFO* info) {
  if (!info) return FALSE;
  // The host stands in for a current system: Simple MAPI is found through the registry.
  info->dwMajorVersion = 5;
  info->dwMinorVersion = 1;
  info->dwBuildNumber = 2600;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  return TRUE;
}

UINT GetProfileInt(std::string_view, std::string_view, int defaultValue) {
  // The host keeps no old-style profile: every key has its default.
  return static_cast<UINT>(defaultValue);
}
