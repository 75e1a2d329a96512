// What the two style dialogs share: their fixed texts, closing rules and help.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "bar/barutil.h"
#include "config/color_choice.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "resources/dialog_templates.h"

// Sets the caption and the control texts from the string table: each text
// goes to the control whose id is its number modulo 1000.
void LoadDialogTexts(HWND dialog, int caption, std::initializer_list<int> texts);
// The text of a string-table entry, at most 48 characters.
std::string DialogText(int id);

// WM_COMMAND of a style dialog: the whole wParam names the command. Answers
// 1 for accepting, 0 for cancelling, -1 for anything else.
int ClosingCommand(WPARAM wParam);
// WM_HELP: a request naming a control opens its context pop-up.
void ShowControlHelp(HWND dialog, const std::string& helpFile, std::int32_t templateId,
                     LPARAM helpInfo);
// A number of a style's text field ("+1", "-2", "10"); 0 when it holds none.
int StyleNumber(const std::string& text);
// The colour text of a colour box: "#" when unticked, and when ticked with no
// colour chosen (no colour is kept rather than an invented one).
std::string ColourText(bool ticked, const TColorChoice& c);

// The skeleton both style dialogs run on: the modal run from the template, and
// the dialog procedure that hands start-up, commands, the preview and the
// closing to the dialog's own steps (StartUp, Command, Collect, Preview).
template <class Dialog, class Style>
class TStyleDialogShell {
 public:
  HWND owner = nullptr;
  std::string helpFile;
  std::int32_t templateId = 0;
  WNDPROC stub = nullptr;
  Style result;

  TStyleDialogShell(std::int32_t templateId, std::string helpFile, HWND owner)
      : owner(owner), helpFile(std::move(helpFile)), templateId(templateId) {
    stub = CreateWndProcStub(StubMethodOf<&TStyleDialogShell::DialogProc>, this);
  }
  ~TStyleDialogShell() {
    if (stub) FreeWndProcStub(stub);
  }
  TStyleDialogShell(const TStyleDialogShell&) = delete;
  TStyleDialogShell& operator=(const TStyleDialogShell&) = delete;

  // 1 when ended with OK (result then holds the edited style), else 0.
  int Execute() {
    INT_PTR ended = DialogBoxParam(DialogModule(), static_cast<UINT>(templateId), owner, stub, 0);
    FreeWndProcStub(stub);
    stub = nullptr;
    return ended == 1 ? 1 : 0;
  }

  LRESULT DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    Dialog& self = static_cast<Dialog&>(*this);
    switch (msg) {
      case WM_INITDIALOG:
        self.StartUp(dialog);
        return TRUE;
      case WM_COMMAND: {
        int closing = ClosingCommand(wParam);
        if (closing < 0) return self.Command(dialog, wParam);
        SendMessage(dialog, WM_CLOSE, static_cast<WPARAM>(closing), closing);
        return TRUE;
      }
      case WM_CLOSE:
        if (wParam == 1 && lParam == 1) {
          result = self.Collect(dialog);
          EndDialog(dialog, 1);
        } else {
          EndDialog(dialog, 0);
        }
        return TRUE;
      case WM_HELP:
        ShowControlHelp(dialog, helpFile, templateId, lParam);
        return FALSE;
      case WM_PAINT:
        self.Preview(dialog);
        return FALSE;
    }
    return FALSE;
  }
};
