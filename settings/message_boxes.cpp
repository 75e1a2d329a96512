// The error box and the information box.
#include "settings/message_boxes.h"

#include "platform/modal.h"

void ShowErrorBox(std::u16string_view text, HWND owner) {
  MessageBox(owner, text, u"Fehler", MB_OK | MB_ICONERROR);
}

void ShowInfoBox(std::u16string_view text, HWND owner) {
  MessageBox(owner, text, u"Information", MB_OK | MB_ICONINFORMATION);
}
