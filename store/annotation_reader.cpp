// The annotation file reader and its line parser.
#include "store/annotation_reader.h"

#include <cerrno>
#include <initializer_list>
#include <optional>
#include <unordered_set>

#include "platform/text.h"
#include "settings/message_boxes.h"
#include "store/annotation_file_name.h"
#include "store/comment_escape.h"
#include "store/durable_file.h"
#include "store/timestamp_text.h"

namespace store {
namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool BeginsWith(std::string_view line, std::initializer_list<std::string_view> keywords) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  for (std::string_view k : keywords)
    if (line.starts_with(k)) return true;
  return false;
}

// Takes lines through the first that begins with a keyword and answers that
// line as it stands; empty when there is none or it was the last line.
std::string_view SkipTo(AnnotationLines& q, std::initializer_list<std::string_view> keywords) {
  while (!q.empty()) {
    const std::string_view line = q.take();
    if (BeginsWith(line, keywords)) return q.empty() ? std::string_view() : line;
  }
  return {};
}

// Takes lines through the first that begins with a keyword and answers the
// lines before it, each trimmed, joined by CR LF, the whole trimmed. The view
// lives in *buffer.
std::string_view CollectUpTo(AnnotationLines& q, std::initializer_list<std::string_view> keywords,
                             std::string* buffer) {
  buffer->clear();
  while (!q.empty()) {
    const std::string_view line = q.take();
    if (BeginsWith(line, keywords)) break;
    *buffer += Trimmed(line);
    *buffer += "\r\n";
  }
  return Trimmed(*buffer);
}

std::optional<std::u16string> DecodeBookmark(std::string_view line) {
  std::u16string bookmark;
  while (!line.empty()) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos || comma == 0) return std::nullopt;
    std::uint32_t code = 0;
    for (char c : line.substr(0, comma)) {
      if (c < '0' || c > '9') return std::nullopt;
      code = code * 10 + static_cast<std::uint32_t>(c - '0');
      if (code > 0xFFFF) return std::nullopt;
    }
    bookmark.push_back(static_cast<char16_t>(code));
    line.remove_prefix(comma + 1);
  }
  return bookmark;
}

std::u16string FieldText(std::string_view text) {
  // Only text with "--" can carry an escape; the rest converts directly.
  if (text.find("--") == std::string_view::npos) return AnsiToWide(text);
  return AnsiToWide(UnescapeCommentValue(text));
}

}  // namespace

ParseOutcome TryParseAnnotationLines(AnnotationSink& doc, AnnotationLines& q, char decimal) {
  struct Consume {
    AnnotationLines& q;
    ~Consume() { q.clear(); }
  } consume{q};

  if (!q.empty()) SkipTo(q, {"<ANNOTES>"});
  // The model's bookmarks, kept beside it so that each record is checked in
  // constant time. Copies, not views: announcing an annotation can run nested
  // UI (the bar, the name question) in which annotations are freed.
  std::optional<std::unordered_set<std::u16string>> known;
  std::string buffer;
  while (!q.empty()) {
    const std::string_view kindLine = SkipTo(q, {"NOTE", "MARK"});
    if (kindLine.empty()) break;
    const std::string_view bookmarkLine = q.empty() ? std::string_view() : q.take();
    const std::string_view frameLine = q.empty() ? std::string_view() : q.take();
    std::optional<std::u16string> bookmark = DecodeBookmark(bookmarkLine);
    if (!bookmark) return ParseOutcome::kCorrupt;
    // A record takes at least ten lines.
    if (!known) known = doc.heldBookmarks(q.size() / 10);
    if (known->contains(*bookmark)) {
      SkipTo(q, {"note_end"});
      continue;
    }
    const std::string kind = UnescapeCommentValue(kindLine);
    known->insert(*bookmark);
    AnnotationRecord* note =
        doc.addStoredAnnotation(UnescapeCommentValue(frameLine), kind, std::move(*bookmark));
    if (!note) {
      SkipTo(q, {"note_end"});
      continue;
    }

    SkipTo(q, {"note_timestamp:"});
    const std::optional<double> timestamp =
        ParseTimestampAnyLocale(CollectUpTo(q, {"note_ownerstamp:"}, &buffer), decimal);
    if (!timestamp) return ParseOutcome::kCorrupt;
    note->timestamp = *timestamp;
    note->owner = FieldText(CollectUpTo(q, {"marked_text:"}, &buffer));
    note->markedText = FieldText(CollectUpTo(q, {"note_end", "note_text:"}, &buffer));
    if (std::string_view(kind).substr(0, 4) == "NOTE")
      note->noteText = FieldText(CollectUpTo(q, {"note_end"}, &buffer));
  }
  return ParseOutcome::kComplete;
}

void ReadAnnotationFileAt(FileIo& io, const std::string& path, AnnotationSink& doc, char decimal) {
  if (path.empty()) return;
  std::string bytes;
  // Opened without looking first: anything but a missing file at that path
  // (a folder, a file that cannot be read) is a read error, not "no file".
  const int read = ReadWholeFile(io, path, &bytes);
  if (read == -ENOENT || read == -ENOTDIR) return;
  if (read != 0) {
    ShowErrorBox(kLoadingFailedText);
    return;
  }
  AnnotationLines lines = AnnotationLines::FromText(std::move(bytes));
  if (TryParseAnnotationLines(doc, lines, decimal) == ParseOutcome::kCorrupt)
    ShowErrorBox(kCorruptFileText);
}

}  // namespace store

void parseAnnotationLines(store::AnnotationSink& doc, AnnotationLines lines) {
  if (store::TryParseAnnotationLines(doc, lines, store::LocaleDecimalSeparator()) ==
      store::ParseOutcome::kCorrupt)
    ShowErrorBox(store::kCorruptFileText);
}

void readAnnotationFile(std::u16string_view pageAddress, store::AnnotationSink& doc) {
  store::ReadAnnotationFileAt(PlatformFileIo(), annotationFilePath(pageAddress), doc,
                              store::LocaleDecimalSeparator());
}
