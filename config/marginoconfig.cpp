// The configuration program: its server start-up, then the form until it is closed.
#include <string>
#include <vector>

#include "bar/bar_factory.h"
#include "bar/t_bar.h"
#include "config/form1.h"
#include "config/program_server.h"
#include "helper/marker.h"
#include "helper/marker_factory.h"
#include "platform/browser.h"
#include "platform/system.h"
#include "platform/text.h"
#include "settings/message_boxes.h"

namespace {

// The program makes the same factories as the plug-in library.
TmarkerFac gMarkerFactory(TMarker::Create);
TBarFac gBarFactory(TBar::Create);

}  // namespace

int main(int argc, char** argv) {
  OleInitialize(nullptr);
  TProgramServer server(FindStartMode(std::vector<std::string>(argv + 1, argv + argc)),
                        GetModuleFileName(nullptr));
  std::string error;
  bool goOn = server.Start(&error);
  int status = 0;
  if (!error.empty()) {
    // Nothing is shown of the form when the registration could not be written.
    ShowErrorBox(AnsiToWide(error));
    status = 1;
  } else if (goOn) {
    TForm1 form;
    form.Run([&server] { return server.ClientsGone(); });
  }
  OleUninitialize();
  return status;
}
