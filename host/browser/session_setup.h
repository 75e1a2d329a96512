// Where a session runs: its folder, host prefix and documents folder, and their transcript names.
#pragma once

#include <string>

namespace host::browser {

class SessionSetup {
 public:
  // scriptFile's folder is the session's; an empty prefix asks for a fresh temporary one.
  SessionSetup(const std::string& scriptFile, const std::string& prefix);
  ~SessionSetup();
  SessionSetup(const SessionSetup&) = delete;
  SessionSetup& operator=(const SessionSetup&) = delete;

  // Makes the folders, points the host at them, fixes locale and time zone for a fresh prefix,
  // names the folders in the transcript and starts the virtual clock. False when no temporary
  // prefix could be made.
  bool Prepare();
  // Forgets the transcript names and removes a temporary prefix.
  void Release();

  // $DOCS, $PREFIX, $SESSION, {session} and {prefix} replaced.
  std::string Expand(const std::string& s) const;
  // A path of the script: expanded, relative to the session folder.
  std::string InSession(const std::string& p) const;
  // An address of the script: expanded, a path made a file: address.
  std::string Address(const std::string& a) const;

  const std::string& dir() const { return dir_; }
  const std::string& prefix() const { return prefix_; }

 private:
  void NameFolders();

  std::string askedPrefix_;
  bool fresh_ = false, released_ = true;
  std::string dir_, prefix_, docs_, flatSession_, flatPrefix_;
};

}  // namespace host::browser
