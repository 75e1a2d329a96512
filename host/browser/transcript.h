// The session transcript: one line at a time to stdout, with the session's paths shown by name.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace host::browser {

// Writes one line (a newline is added) and flushes, so that lines from the
// browser, the loaded libraries and stderr keep their order.
void Transcript(const std::string& line);
// Replaces `path` by `name` in every later line; longer paths are replaced first.
void TranscriptName(const std::string& path, const std::string& name);
void ClearTranscriptNames();
// The line with the names applied.
std::string TranscriptText(std::string line);
// A result code as the transcript shows it: 0x and eight upper-case hex digits.
std::string HexCode(long code);
// A problem of the browser itself: "marginobrowser: " and the line, names applied, to stderr.
void Report(const std::string& line);

}  // namespace host::browser
