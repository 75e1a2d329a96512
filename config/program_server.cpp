// The program's server start-up: switches, LocalServer32 registration and the offered class
// objects.
#include "config/program_server.h"

#include <cctype>
#include <exception>

#include "helper/com_server.h"
#include "platform/browser.h"
#include "platform/class_objects.h"

namespace {

// The cast to unsigned char keeps toupper defined for bytes above 127.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

StartMode FindStartMode(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    // Skips arguments too short to hold a word or not starting with '/' or '-'; an unknown word is
    // skipped too, so a later known switch still counts.
    if (a.size() < 2 || (a[0] != '/' && a[0] != '-')) continue;
    // The whole rest of the argument must match, so "/regserverx" and "--regserver" are normal
    // starts.
    std::string word = Upper(a.substr(1));
    if (word == "REGSERVER") return StartMode::kRegister;
    if (word == "UNREGSERVER") return StartMode::kUnregister;
    if (word == "AUTOMATION") return StartMode::kAutomation;
    if (word == "EMBEDDING") return StartMode::kEmbedding;
  }
  return StartMode::kNormal;
}

TProgramServer::TProgramServer(StartMode mode, std::string programPath)
    : mode_(mode), programPath_(std::move(programPath)) {}

TProgramServer::~TProgramServer() {
  // Revokes only the class objects whose registration succeeded in Start.
  for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
}

bool TProgramServer::Start(std::string* error) {
  if (mode_ == StartMode::kUnregister) {
    // Unregistering ends the program without writing any registration first.
    ServerUnregister(ServerKind::kProgram, programPath_);
    return false;
  }
  // Every start writes the registration again, so the entries follow the program.
  try {
    for (TComObjectFactory* f : ServerFactories())
      f->UpdateRegistry(true, ServerKind::kProgram, programPath_);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    // A failed write returns here, so no class is offered after a partial registration.
    return false;
  }
  if (mode_ == StartMode::kRegister) return false;
  for (TComObjectFactory* f : ServerFactories()) {
    DWORD cookie = 0;
    // A class whose registration fails is not recorded, and the start still goes on.
    if (CoRegisterClassObject(f->ClassId(), static_cast<IClassFactory*>(f), CLSCTX_LOCAL_SERVER,
                              REGCLS_MULTIPLEUSE, &cookie) == S_OK)
      cookies_.push_back(cookie);
  }
  return true;
}

bool TProgramServer::ClientsGone() const {
  bool forClient = mode_ == StartMode::kAutomation || mode_ == StartMode::kEmbedding;
  // ObjectsMade() > 0 keeps a client start alive until its first object exists.
  return forClient && ServerCounts::ObjectsMade() > 0 && ServerCounts::LiveObjects() == 0;
}
