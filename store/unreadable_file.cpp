// Keeping unreadable annotation files aside.
#include "store/unreadable_file.h"

#include <cerrno>

#include "platform/system.h"
#include "platform/text.h"
#include "store/annotation_file_name.h"
#include "store/durable_file.h"

namespace store {

namespace {

// Far more than anyone keeps; a folder that full is a fault of its own.
constexpr int kMostKept = 10000;

}  // namespace

std::string UnreadableFileName(const std::string& fileName, int n) {
  std::u16string base = AnsiToWide(fileName);
  if (base.ends_with(u".html")) base.resize(base.size() - 5);
  base += u".unreadable";
  if (n > 1) {
    const std::string number = std::to_string(n);
    base += u"." + std::u16string(number.begin(), number.end());
  }
  return WideToAnsi(FitFileName(base + u".html"));
}

bool KeepUnreadableFile(FileIo& io, const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::size_t slash = path.rfind(kPathDelimiter);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (int n = 1; n <= kMostKept; ++n) {
    const std::string kept = JoinPath(folder, UnreadableFileName(name, n));
    int renamed;
    while ((renamed = io.RenameNoReplace(path, kept)) == -EINTR) {
    }
    if (renamed == 0 || renamed == -ENOENT) return true;
    if (renamed != -EEXIST) return false;
  }
  return false;
}

}  // namespace store
