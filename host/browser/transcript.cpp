// Session transcript lines, with absolute paths replaced by their names.
#include "host/browser/transcript.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace host::browser {
namespace {
// A function-local static, so the mutex exists from its first use; each function below that reads
// or changes the name list locks it first.
std::mutex& M() {
  static std::mutex m;
  return m;
}
// The path and name pairs, kept longest path first so a registered path that contains a shorter
// registered one is replaced whole before the shorter one can split it.
std::vector<std::pair<std::string, std::string>>& Names() {
  static std::vector<std::pair<std::string, std::string>> n;
  return n;
}
}  // namespace

void TranscriptName(const std::string& path, const std::string& name) {
  // An empty path is ignored, since find would match it at every position of every line.
  if (path.empty()) return;
  std::lock_guard lock(M());
  auto& n = Names();
  n.emplace_back(path, name);
  // The stable sort keeps registration order among equal lengths; "C:\a\b" (6 characters) sorts
  // before "C:\a" (4).
  std::stable_sort(n.begin(), n.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

void ClearTranscriptNames() {
  std::lock_guard lock(M());
  Names().clear();
}

std::string TranscriptText(std::string line) {
  std::lock_guard lock(M());
  for (auto& [path, name] : Names()) {
    // The search resumes after the inserted name, so a name that itself contains the path is not
    // replaced again.
    for (std::size_t at = line.find(path); at != std::string::npos;
         at = line.find(path, at + name.size()))
      line.replace(at, path.size(), name);
  }
  return line;
}

void Transcript(const std::string& line) {
  std::string text = TranscriptText(line) + "\n";
  // Pending stderr output goes out first, so it stays before this line.
  std::fflush(stderr);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::string HexCode(long code) {
  char b[16];
  // The cast to unsigned prints a negative code as its 32-bit pattern: -1 gives 0xFFFFFFFF. The
  // eleven characters fit in the buffer.
  std::snprintf(b, sizeof b, "0x%08X", static_cast<unsigned>(code));
  return b;
}

void Report(const std::string& line) {
  std::fflush(stdout);
  std::string text = "marginobrowser: " + TranscriptText(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace host::browser
