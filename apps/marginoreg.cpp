// marginoreg: reads and edits the host's registry hive through the registry
// editor's text format.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "host/registry/prefix.h"
#include "host/registry/reg_file.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: marginoreg [--prefix DIR] export KEY [FILE]\n"
               "       marginoreg [--prefix DIR] import FILE\n"
               "KEY is a path such as HKEY_CURRENT_USER\\Software\\X (HKCU, HKLM, HKCR accepted).\n"
               "The prefix defaults to $MARGINO_PREFIX, else the user's data folder.\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int i = 1;
  // The prefix is recognised only as the very first argument and only when a value follows it; a
  // lone trailing "--prefix" becomes the command and ends in Usage.
  if (i + 1 < argc && std::strcmp(argv[i], "--prefix") == 0) {
    host::registry::UsePrefix(argv[i + 1]);
    i += 2;
  }
  if (i >= argc) return Usage();
  std::string command = argv[i++];
  // Export takes KEY and an optional FILE: one remaining argument writes to stdout, two write
  // FILE.
  if (command == "export" && (argc - i == 1 || argc - i == 2)) {
    std::string text;
    // The key is exported before any output file is opened, so a failed export leaves an existing
    // FILE untouched.
    auto r = host::registry::ExportRegistryKey(argv[i], &text);
    if (!r.ok) {
      std::fprintf(stderr, "marginoreg: %s\n", r.error.c_str());
      return 1;
    }
    if (argc - i == 1) {
      std::fwrite(text.data(), 1, text.size(), stdout);
      return 0;
    }
    // Binary mode writes the text's bytes unchanged, and trunc drops whatever the file held
    // before.
    std::ofstream out(argv[i + 1], std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes before the stream state is tested, so a failure during the final flush still
    // makes !out true.
    out.close();
    if (!out) {
      std::fprintf(stderr, "marginoreg: cannot write %s\n", argv[i + 1]);
      return 1;
    }
    return 0;
  }
  if (command == "import" && argc - i == 1) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "marginoreg: cannot read %s\n", argv[i]);
      return 1;
    }
    // The whole file is read, bytes as they are, into one string that ImportRegistryText then
    // parses.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto r = host::registry::ImportRegistryText(text);
    if (!r.ok) {
      std::fprintf(stderr, "marginoreg: %s: %s\n", argv[i], r.error.c_str());
      return 1;
    }
    return 0;
  }
  return Usage();
}
