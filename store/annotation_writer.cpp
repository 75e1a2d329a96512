// The annotation file writer.
#include "store/annotation_writer.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/text.h"
#include "settings/message_boxes.h"
#include "store/annotation_file_name.h"
#include "store/comment_escape.h"
#include "store/durable_file.h"
#include "store/timestamp_text.h"

namespace store {
namespace {

// Every line the writer emits ends in CR LF, the last line of the file included.
constexpr std::string_view kEol = "\r\n";

void Line(std::string& out, std::string_view text) {
  out += text;
  out += kEol;
}

// A value inside the comment: in the code page, the comment terminators
// defused, every line break written as CR LF.
void ValueLines(std::string& out, std::u16string_view value) {
  // The value is converted to the code page before the comment terminators are escaped, so the
  // escaping sees the bytes that are written. A lone CR, a lone LF and a CR LF pair each become
  // one CR LF: "a\nb\rc" is written as "a", "b", "c" on three lines. An empty value still gives
  // one empty line.
  const std::string text = EscapeCommentValue(WideToAnsi(value));
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += kEol;
      // The LF of a CR LF pair is skipped so that the pair does not give two line ends.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(c);
    }
  }
  out += kEol;
}

// The page address inside the file's HTML markup.
std::string MarkupAddress(std::u16string_view address) {
  std::string out;
  // Each character is replaced once, so an address already holding "&amp;" becomes "&amp;amp;" and
  // a browser reads back the address as it was given. Single quotes are left as they are; both
  // places the address goes are in double quotes.
  for (char c : WideToAnsi(address)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// Each 16-bit unit is written as a decimal number followed by a comma, with no code page
// conversion, so every unit is kept: "AB" gives "65,66," and an empty bookmark gives an empty
// line.
void BookmarkLine(std::string& out, std::u16string_view bookmark) {
  for (char16_t unit : bookmark) {
    out += std::to_string(static_cast<unsigned>(unit));
    out.push_back(',');
  }
  out += kEol;
}

// The kind, bookmark and frame address lines have no keyword before them, so their order is fixed.
// The note_text section is written only for kinds starting with "NOTE".
void Record(std::string& out, const AnnotationRecord& note, char decimal) {
  ValueLines(out, note.kind);
  BookmarkLine(out, note.bookmark);
  ValueLines(out, note.frameAddress);
  Line(out, "note_timestamp:");
  Line(out, FormatTimestamp(note.timestamp, decimal));
  Line(out, "note_ownerstamp:");
  ValueLines(out, note.owner);
  Line(out, "marked_text:");
  ValueLines(out, note.markedText);
  if (note.isNote()) {
    Line(out, "note_text:");
    ValueLines(out, note.noteText);
  }
  Line(out, "note_end");
}

}  // namespace

std::string FormatAnnotationFile(std::u16string_view pageAddress, RecordList notes, char decimal) {
  const std::string address = MarkupAddress(pageAddress);
  std::string out;
  // The reservation is only an estimate; the string grows as needed.
  out.reserve(1024 + notes.size() * 256);
  Line(out, "<html><head>");
  Line(out, "<meta name=\"supplementary info\" content=\"Margino v1.0\">");
  Line(out, "<meta name=\"base document\" content=\"" + address + "\">");
  Line(out, "<!--");
  Line(out, "<MARGINO>");
  Line(out, "<ANNOTES>");
  for (std::size_t i = 0; i < notes.size(); ++i)
    if (const AnnotationRecord* note = notes[i]) Record(out, *note, decimal);
  Line(out, "</ANNOTES>");
  Line(out, "</MARGINO>");
  Line(out, "-->");
  Line(out, "</head>");
  Line(out,
       "<body>This Margino contains Metadata like comments and textmarks made on the document "
       "<a href=\"" +
           address + "\">" + address + "</a>.<br>");
  Line(out,
       "You can either quickly install the Margino Browser plugin to see the <i>annotated</i> "
       "document by going to<br>");
  const std::string download(kDownloadAddress);
  // The link target gets a trailing "/"; the visible link text does not.
  Line(out, "<a href=\"" + download + "/\">" + download +
                "</a> or click on the above link for the plain document.");
  Line(out, "</body>");
  Line(out, "</html>");
  return out;
}

bool WriteAnnotationFileAt(FileIo& io, const std::string& path, std::u16string_view pageAddress,
                           RecordList notes, char decimal) {
  if (SaveAnnotationFileAt(io, path, pageAddress, notes, decimal)) return true;
  // A file that could not be deleted is not reported; there may be none.
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (notes[i]) {
      ShowErrorBox(kSavingFailedText);
      break;
    }
  }
  return false;
}

bool SaveAnnotationFileAt(FileIo& io, const std::string& path, std::u16string_view pageAddress,
                          RecordList notes, char decimal) {
  // The non-null entries are gathered first, because an empty result means deleting the file
  // rather than writing one.
  std::vector<const AnnotationRecord*> kept;
  kept.reserve(notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i)
    if (notes[i]) kept.push_back(notes[i]);
  if (kept.empty()) {
    // With no path there is no file to delete, and an empty list counts as saved.
    if (path.empty()) return true;
    int removed;
    // Unlink is retried while it reports an interruption. Deletion succeeds when the file was
    // removed or was never there.
    while ((removed = io.Unlink(path)) == -EINTR) {
    }
    return removed == 0 || removed == -ENOENT;
  }
  // With records to write, an empty path fails; the formatted bytes go through SaveFileDurably.
  return !path.empty() &&
         SaveFileDurably(io, path, FormatAnnotationFile(pageAddress, kept, decimal));
}

}  // namespace store

// The public entry points take the path from annotationFilePath and the separator from
// LocaleDecimalSeparator.
bool writeAnnotationFile(std::u16string_view pageAddress, store::RecordList notes) {
  return store::WriteAnnotationFileAt(PlatformFileIo(), annotationFilePath(pageAddress),
                                      pageAddress, notes, store::LocaleDecimalSeparator());
}

bool tryWriteAnnotationFile(std::u16string_view pageAddress, store::RecordList notes) {
  return store::SaveAnnotationFileAt(PlatformFileIo(), annotationFilePath(pageAddress), pageAddress,
                                     notes, store::LocaleDecimalSeparator());
}
