// Driving modal dialogs from tests and sessions.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/gdi.h"

namespace host::win {

// Stands in for the person at a modal dialog: called whenever the dialog's
// loop has nothing to do, it acts (keys, clicks) and answers whether it has
// more to do. When it answers false while the dialog is still up, or when
// there is no driver, the dialog is closed as cancelled and recorded as
// unexpected (unless a person uses the desktop).
using DialogDriver = std::function<bool(HWND dialog)>;
DialogDriver SetDialogDriver(DialogDriver driver);

// The dialogs no driver answered since the last clear, by caption.
std::vector<std::u16string> UnexpectedDialogs();
void ClearUnexpectedDialogs();

// Answers for the next colour dialogs, in order: a colour is typed into the
// shown dialog and confirmed; nullopt cancels it.
void PrepareColorAnswer(std::optional<COLORREF> color);
std::size_t UnusedColorAnswers();

// Answers for the next font dialogs, in order: face, size in points and
// style are chosen in the shown dialog and confirmed; nullopt, or a face or
// size the dialog does not offer, cancels it.
struct FontAnswer {
  std::string face;
  int points = 10;
  bool bold = false;
  bool italic = false;
};
void PrepareFontAnswer(std::optional<FontAnswer> font);
std::size_t UnusedFontAnswers();

// Every help call since the last clear: file, command and context.
struct HelpCall {
  std::string file;
  UINT command = 0;
  UINT_PTR data = 0;
};
std::vector<HelpCall> HelpLog();
void ClearHelpLog();

// Stands in for the desktop's opener (xdg-open) of ShellExecute and help:
// gets the folder, file or address and answers whether it was opened.
using ShellOpener = std::function<bool(const std::string& target)>;
ShellOpener SetShellOpener(ShellOpener opener);
bool OpenTarget(const std::string& target);

// The address a help call opens: the help file at the context's anchor.
std::string HelpTopicAddress(const std::string& helpFile, UINT_PTR context);

// The dialog's base units in pixels: the average character width and height.
SIZE DialogBaseUnits(HWND dialog);

}  // namespace host::win
