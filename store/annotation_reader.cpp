// The annotation file reader and its line parser.
#include "store/annotation_reader.h"

#include <algorithm>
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
// *found tells the two apart.
std::string_view SkipTo(AnnotationLines& q, std::initializer_list<std::string_view> keywords,
                        bool* found = nullptr) {
  if (found) *found = false;
  while (!q.empty()) {
    const std::string_view line = q.take();
    if (BeginsWith(line, keywords)) {
      if (found) *found = true;
      return q.empty() ? std::string_view() : line;
    }
  }
  return {};
}

// Takes lines through the first that begins with a keyword and answers the
// lines before it, each trimmed, joined by CR LF, the whole trimmed. The view
// lives in *buffer; *found tells whether a keyword ended the lines.
std::string_view CollectUpTo(AnnotationLines& q, std::initializer_list<std::string_view> keywords,
                             std::string* buffer, bool* found) {
  buffer->clear();
  *found = false;
  while (!q.empty()) {
    const std::string_view line = q.take();
    if (BeginsWith(line, keywords)) {
      *found = true;
      break;
    }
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

namespace {

// Reads the records of a queue into a sink, one record at a time.
class RecordReader {
 public:
  RecordReader(AnnotationSink& doc, AnnotationLines& q, char decimal)
      : doc_(doc), q_(q), decimal_(decimal) {}

  ParseOutcome Run() {
    if (!q_.empty()) SkipTo(q_, {"<ANNOTES>"});
    while (!q_.empty()) {
      const std::string_view kindLine = NextKindLine();
      if (kindLine.empty()) break;
      if (!ReadRecord(kindLine)) return ParseOutcome::kCorrupt;
    }
    return ParseOutcome::kComplete;
  }

  // Whether every record read ended and the record area was closed.
  bool whole() const { return closed_ && !recordCut_; }

 private:
  // SkipTo for the next record's kind line, noting the record area's end on the way.
  std::string_view NextKindLine() {
    while (!q_.empty()) {
      const std::string_view line = q_.take();
      if (BeginsWith(line, {"</ANNOTES>"})) closed_ = true;
      if (BeginsWith(line, {"NOTE", "MARK"})) {
        if (q_.empty()) recordCut_ = true;
        return q_.empty() ? std::string_view() : line;
      }
    }
    return {};
  }

  // False when the record is corrupt.
  bool ReadRecord(std::string_view kindLine) {
    const std::string_view bookmarkLine = q_.empty() ? std::string_view() : q_.take();
    const std::string_view frameLine = q_.empty() ? std::string_view() : q_.take();
    std::optional<std::u16string> bookmark = DecodeBookmark(bookmarkLine);
    if (!bookmark) return false;
    const std::string frame = UnescapeCommentValue(frameLine);
    const std::string kind = UnescapeCommentValue(kindLine);
    // A record of an address the page does not own is kept whole for its file,
    // whether or not the model takes it.
    std::optional<AnnotationRecord> foreign;
    if (doc_.isForeignFrame(frame)) {
      foreign.emplace();
      foreign->kind = AnsiToWide(kind);
      foreign->bookmark = *bookmark;
      foreign->frameAddress = AnsiToWide(frame);
    }
    // Only what the model held before this read is skipped: two records of
    // one file may share a bookmark (a note made on a marked passage), and
    // dropping the second would lose it at the next save.
    // A record takes at least ten lines.
    if (!known_) known_ = doc_.heldBookmarks(q_.size() / 10);
    AnnotationRecord* note = nullptr;
    if (!known_->contains(*bookmark))
      note = doc_.addStoredAnnotation(frame, kind, std::move(*bookmark));
    if (!note && !foreign) {
      bool ended = false;
      SkipTo(q_, {"note_end"}, &ended);
      if (!ended) recordCut_ = true;
      return true;
    }
    AnnotationRecord fields;
    if (!ReadFields(kind, &fields, note)) return false;
    if (foreign) {
      fields.kind = std::move(foreign->kind);
      fields.bookmark = std::move(foreign->bookmark);
      fields.frameAddress = std::move(foreign->frameAddress);
      doc_.keepForeignRecord(std::move(fields));
    }
    return true;
  }

  // The fields after the head, into *fields and, as each is read, into the
  // model's note if there is one. False when the timestamp is corrupt.
  bool ReadFields(std::string_view kind, AnnotationRecord* fields, AnnotationRecord* note) {
    SkipTo(q_, {"note_timestamp:"});
    const std::optional<double> timestamp =
        ParseTimestampAnyLocale(Collect({"note_ownerstamp:"}), decimal_);
    if (!timestamp) return false;
    fields->timestamp = *timestamp;
    fields->owner = FieldText(Collect({"marked_text:"}));
    fields->markedText = FieldText(Collect({"note_end", "note_text:"}));
    if (kind.substr(0, 4) == "NOTE") fields->noteText = FieldText(Collect({"note_end"}));
    if (note) {
      note->timestamp = fields->timestamp;
      note->owner = fields->owner;
      note->markedText = fields->markedText;
      note->noteText = fields->noteText;
    }
    return true;
  }

  // CollectUpTo, noting a record that the lines ran out in.
  std::string_view Collect(std::initializer_list<std::string_view> keywords) {
    bool ended = false;
    const std::string_view text = CollectUpTo(q_, keywords, &buffer_, &ended);
    if (!ended) recordCut_ = true;
    return text;
  }

  AnnotationSink& doc_;
  AnnotationLines& q_;
  const char decimal_;
  // The model's bookmarks, kept beside it so that each record is checked in
  // constant time. Copies, not views: announcing an annotation can run nested
  // UI (the bar, the name question) in which annotations are freed.
  std::optional<std::unordered_set<std::u16string>> known_;
  std::string buffer_;
  bool closed_ = false;
  bool recordCut_ = false;
};

}  // namespace

ParseOutcome TryParseAnnotationLines(AnnotationSink& doc, AnnotationLines& q, char decimal,
                                     bool* whole) {
  struct Consume {
    AnnotationLines& q;
    ~Consume() { q.clear(); }
  } consume{q};
  RecordReader reader(doc, q, decimal);
  const ParseOutcome outcome = reader.Run();
  if (whole) *whole = outcome == ParseOutcome::kComplete && reader.whole();
  return outcome;
}

ReadOutcome ReadAnnotationFileAt(FileIo& io, const std::string& path, AnnotationSink& doc,
                                 char decimal) {
  if (path.empty()) return ReadOutcome::kNoFile;
  std::string bytes;
  // Opened without looking first: anything but a missing file at that path
  // (a folder, a file that cannot be read) is a read error, not "no file".
  const int read = ReadWholeFile(io, path, &bytes);
  if (read == -ENOENT || read == -ENOTDIR) return ReadOutcome::kNoFile;
  if (read != 0) {
    ShowErrorBox(kLoadingFailedText);
    return ReadOutcome::kNotWhole;
  }
  // A file of blanks holds nothing that could be lost.
  const bool blank = std::all_of(bytes.begin(), bytes.end(), IsBlank);
  AnnotationLines lines = AnnotationLines::FromText(std::move(bytes));
  bool whole = false;
  if (TryParseAnnotationLines(doc, lines, decimal, &whole) == ParseOutcome::kCorrupt)
    ShowErrorBox(kCorruptFileText);
  return whole || blank ? ReadOutcome::kWhole : ReadOutcome::kNotWhole;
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
