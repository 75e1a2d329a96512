// Runs a test against a fresh host prefix (its own registry hive) in a
// temporary folder, with the documents folder inside it.
#pragma once

#include <string>

#include "host/registry/prefix.h"
#include "platform/registry.h"
#include "tests/support/temp_dir.h"

namespace support::testing {

class ScopedPrefix {
 public:
  ScopedPrefix() {
    host::registry::UsePrefix(dir_.path());
    documents_ = dir_ / "Documents";
    host::registry::MakeDirs(documents_);
    host::registry::SetDocumentsFolder(documents_);
  }
  ~ScopedPrefix() { host::registry::UsePrefix(outside_.path()); }
  ScopedPrefix(const ScopedPrefix&) = delete;
  ScopedPrefix& operator=(const ScopedPrefix&) = delete;

  const std::string& path() const { return dir_.path(); }
  const std::string& documents() const { return documents_; }
  std::string hive() const { return dir_.path() + "/registry.db"; }

 private:
  TempDir dir_;
  // Where the process's hive goes once the test is over: never the user's own.
  TempDir outside_;
  std::string documents_;
};

}  // namespace support::testing
