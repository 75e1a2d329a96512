// Scripted browser sessions and the browser program's other commands.
#pragma once

#include <string>

namespace host::browser {

struct SessionOptions {
  std::string file;        // the session script
  std::string prefix;      // empty: a fresh temporary prefix, removed afterwards
  std::string screenshot;  // written after the session when not empty
  std::string programDir;  // where `register NAME` looks first
};

// Runs a session; answers 0 when every expectation held, 1 at the first
// failed expectation or unexpected box, 2 for a script error.
int RunSession(const SessionOptions& options);

// Opens one address, pumps until idle, writes the screenshot if asked.
int ShowAddress(const std::string& url, const std::string& screenshot);

// Shows one address in a window on the X display ($DISPLAY) until the
// window is closed; 1 when there is no display to show it on.
int ShowOnDisplay(const std::string& url);

// Loads a library and calls DllRegisterServer (or DllUnregisterServer),
// printing the result code; answers 0 on success.
int RegisterLibrary(const std::string& path, bool unregister);

}  // namespace host::browser
