// Reads annotation files and annotation lines into the document model, which
// the store sees as an AnnotationSink.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_io.h"
#include "store/annotation_lines.h"
#include "store/annotation_sink.h"

// Reads the annotation file of the page address into the model, if there is
// one; shows the error box when it cannot be read or is corrupt.
void readAnnotationFile(std::u16string_view pageAddress, store::AnnotationSink& doc);

// Adds the annotations of the lines to the model, skipping those whose
// bookmark the model holds already; consumes the lines. Shows the error box
// on a corrupt record and keeps everything added until then.
void parseAnnotationLines(store::AnnotationSink& doc, AnnotationLines lines);

namespace store {

inline constexpr std::u16string_view kCorruptFileText =
    u"internal error 210: Margino file corrupted";
inline constexpr std::u16string_view kLoadingFailedText = u"internal error 221: loading margino";

enum class ParseOutcome { kComplete, kCorrupt };

// parseAnnotationLines that answers the outcome instead of showing the error
// box (as tryWriteAnnotationFile is to writeAnnotationFile), with the reader's
// decimal separator given; leaves the queue empty. *whole, when asked for,
// tells whether every record was read to its end and the record area closed:
// a file cut short reads as complete but not whole.
ParseOutcome TryParseAnnotationLines(AnnotationSink& doc, AnnotationLines& lines, char decimal,
                                     bool* whole = nullptr);

enum class ReadOutcome {
  kNoFile,
  kWhole,
  // Cut short, corrupt or unreadable: the file holds more than was read.
  kNotWhole,
};

// readAnnotationFile at a given path, through the given file operations.
ReadOutcome ReadAnnotationFileAt(FileIo& io, const std::string& path, AnnotationSink& doc,
                                 char decimal);

}  // namespace store
