// The configuration program as a COM server: its start switches, its class registration and
// the class objects it offers while it runs.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

enum class StartMode { kNormal, kRegister, kUnregister, kAutomation, kEmbedding };

// The server switch among the program's arguments: "/" or "-" and the word
// in any letter case; the first one found counts.
StartMode FindStartMode(const std::vector<std::string>& args);

class TProgramServer {
 public:
  TProgramServer(StartMode mode, std::string programPath);
  ~TProgramServer();
  TProgramServer(const TProgramServer&) = delete;
  TProgramServer& operator=(const TProgramServer&) = delete;

  // Registers every class of the program as its local server, or with a
  // registration switch registers or unregisters them. Answers whether the
  // program goes on; a failed registration sets `error` to the registry
  // layer's message. Going on, the class objects are offered to COM.
  bool Start(std::string* error);
  // A start on a client's behalf whose objects have all been released.
  bool ClientsGone() const;
  StartMode Mode() const { return mode_; }

 private:
  StartMode mode_;
  std::string programPath_;
  std::vector<DWORD> cookies_;
};
