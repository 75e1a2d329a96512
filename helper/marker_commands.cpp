// The marker's toolbar buttons and the commands of its buttons and menu.
#include "helper/button_menu.h"
#include "helper/mail_sender.h"
#include "helper/marker.h"
#include "helper/thread_state.h"
#include "helper/toolbar_buttons.h"
#include "marking/mark_selection.h"
#include "platform/text.h"
#include "settings/message_boxes.h"
#include "store/annotation_file_name.h"

namespace {

// The explorer bar's class, as the browser's bar service takes it.
constexpr char16_t kBarClassId[] = u"{9E3C2A71-58D4-4B0F-A6E2-1C7F9B3D2E05}";

}  // namespace

void TMarker::addToolBtns() {
  if (!shellBrowser) return;
  try {
    toolbarWindow = shellBrowser->GetControlWindow(FCW_TOOLBAR);
  } catch (...) {
    toolbarWindow = nullptr;
  }
  if (!toolbarWindow || !HookToolbarOwner(toolbarWindow, this)) ShowErrorBox(u"error 45");
  InsertToolbarButtons(toolbarWindow, CurrentThreadState().languageBase);
}

void TMarker::toolbarCommand(WPARAM command) {
  switch (command) {
    case kCmdMarkerPen:
      ToggleMarkerPen();
      break;
    case kCmdNotePen:
      ToggleNotePen();
      break;
    case kCmdBar:
      ToggleBar();
      break;
    case kCmdOnlineHelp:
      OpenOnlineHelp();
      break;
    case kCmdSendByMail:
      SendByMail();
      break;
    default:
      break;
  }
}

void TMarker::ToggleMarkerPen() {
  if (markerPen_) {
    markerPen_ = bothPens_ = false;
  } else {
    MarkSelection(*this, "MARK001");
    markerPen_ = true;
    if (notePen_) bothPens_ = true;
  }
  SendMessage(toolbarWindow, TB_CHECKBUTTON, kCmdMarkerPen, MAKELPARAM(markerPen_ ? 1 : 0, 0));
}

void TMarker::ToggleNotePen() {
  if (notePen_) {
    notePen_ = bothPens_ = false;
  } else {
    MarkSelection(*this, "NOTE001");
    notePen_ = true;
    if (markerPen_) bothPens_ = true;
  }
  SendMessage(toolbarWindow, TB_CHECKBUTTON, kCmdNotePen, MAKELPARAM(notePen_ ? 1 : 0, 0));
}

void TMarker::ToggleBar() {
  if (!webBrowser_) return;
  const bool show = !barVisible_;
  webBrowser_->ShowBrowserBar(VARIANT::FromString(kBarClassId), VARIANT::FromBool(show), VARIANT());
  barVisible_ = show;
}

void TMarker::OpenOnlineHelp() {
  if (!webBrowser_) return;
  VARIANT none;
  webBrowser_->Navigate(AnsiToWide(GetOnlineHelpAddress()), VARIANT::FromLong(0),
                        VARIANT::FromString(u"_TOP"), none, none);
}

void TMarker::SendByMail() {
  if (!webBrowser_ || !currentDoc) return;
  const std::u16string address = webBrowser_->get_LocationURL();
  // The file is written first, so that it exists whatever the mail does; a
  // file that could not be written (the box has said so) is not mailed.
  if (!currentDoc->savePage(WideToAnsi(address), false, true)) return;
  MailAttachment(annotationFilePath(webBrowser_->get_LocationURL()));
}
