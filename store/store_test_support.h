// Shared pieces of the annotation file tests: a model with fixed creation
// defaults, a temporary folder and the message boxes shown meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/win/modal_service.h"
#include "model/my_doc.h"
#include "platform/modal.h"
#include "tests/support/temp_dir.h"

namespace store::testing {

inline constexpr double kReadingTime = 45000.25;
inline constexpr char16_t kReadingUser[] = u"reader";

inline std::unique_ptr<myDoc> MakeDoc() {
  return std::make_unique<myDoc>(
      nullptr, myDoc::CreationDefaults{[] { return kReadingTime; },
                                       [] { return std::u16string(kReadingUser); }});
}

// One line per box shown since the script was installed (host::win::ScopedModalScript,
// which answers every box): caption, text and icon.
inline std::vector<std::string> ShownBoxes() {
  std::vector<std::string> shown;
  for (const auto& record : host::win::ModalLog()) {
    std::string line;
    for (char16_t c : record.box.caption + u"|" + record.box.text)
      line.push_back(static_cast<char>(c));
    line += std::string("|") + host::win::ModalIconName(record.box.type);
    shown.push_back(line);
  }
  return shown;
}

inline std::string ErrorBox(std::u16string_view text) {
  std::string line = "Fehler|";
  for (char16_t c : text) line.push_back(static_cast<char>(c));
  return line + "|error";
}

inline std::string Narrow(std::u16string_view s) {
  std::string r;
  for (char16_t c : s) r.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return r;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder, sorted.
inline std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace store::testing
