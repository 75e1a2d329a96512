// The handlers the command table names, by the file that holds them.
#pragma once

#include <string>
#include <vector>

#include "host/browser/command_arguments.h"
#include "platform/types.h"

namespace host::browser {

class ScriptedSession;

// Each has the signature of CommandHandler.

// page_commands.cpp: windows, pages, selection and scrolling.
void OpenCommand(ScriptedSession& s, const Arguments& a);
void NavigateCommand(ScriptedSession& s, const Arguments& a);
void BackCommand(ScriptedSession& s, const Arguments& a);
void ReloadCommand(ScriptedSession& s, const Arguments& a);
void CloseCommand(ScriptedSession& s, const Arguments& a);
void WindowCommand(ScriptedSession& s, const Arguments& a);
void SelectCommand(ScriptedSession& s, const Arguments& a);
void ScrollCommand(ScriptedSession& s, const Arguments& a);

// input_commands.cpp: keys, typing, the mouse and time passing.
void KeyCommand(ScriptedSession& s, const Arguments& a);
void TypeCommand(ScriptedSession& s, const Arguments& a);
void ClickCommand(ScriptedSession& s, const Arguments& a);
void MoveCommand(ScriptedSession& s, const Arguments& a);
void DragCommand(ScriptedSession& s, const Arguments& a);
void MenuCommand(ScriptedSession& s, const Arguments& a);
void WaitCommand(ScriptedSession& s, const Arguments& a);

// note_commands.cpp: the parts of the plug-in's note windows (`click note`, `drag note`).
void NoteClickCommand(ScriptedSession& s, const Arguments& a);
void NoteDragCommand(ScriptedSession& s, const Arguments& a);

// chrome_commands.cpp: the browser's toolbar and explorer bars.
void ToolbarCommand(ScriptedSession& s, const Arguments& a);
void ViewCommand(ScriptedSession& s, const Arguments& a);
void BarCommand(ScriptedSession& s, const Arguments& a);
// The toolbar's customise dialog, worked one change a line.
void CustomizeCommand(ScriptedSession& s, const Arguments& a);
void DumpToolbarCommand(ScriptedSession& s, const Arguments& a);

// view_commands.cpp: reading a page (forward, the wheel, the find box, what the view shows).
void ForwardCommand(ScriptedSession& s, const Arguments& a);
void WheelCommand(ScriptedSession& s, const Arguments& a);
void FindClickCommand(ScriptedSession& s, const Arguments& a);
void DumpViewCommand(ScriptedSession& s, const Arguments& a);

// answer_commands.cpp: modal boxes and their answers.
void AnswerCommand(ScriptedSession& s, const Arguments& a);
void ExpectBoxCommand(ScriptedSession& s, const Arguments& a);

// expect_commands.cpp: what pages and files must (not) hold.
void ExpectInPageCommand(ScriptedSession& s, const Arguments& a);
void ExpectNoCommand(ScriptedSession& s, const Arguments& a);
void ExpectFileCommand(ScriptedSession& s, const Arguments& a);

// pixel_commands.cpp: the colour a drawn passage shows.
void ExpectColorCommand(ScriptedSession& s, const Arguments& a);

// file_commands.cpp: the registry, files, libraries and other processes.
void ExpectRegCommand(ScriptedSession& s, const Arguments& a);
void ExpectHiveCommand(ScriptedSession& s, const Arguments& a);
void RegSetCommand(ScriptedSession& s, const Arguments& a);
void RegDeleteCommand(ScriptedSession& s, const Arguments& a);
void RegisterCommand(ScriptedSession& s, const Arguments& a);
void WriteCommand(ScriptedSession& s, const Arguments& a);
void BroadcastCommand(ScriptedSession& s, const Arguments& a);

// mail_commands.cpp: a mailed message read back.
void DumpMailCommand(ScriptedSession& s, const Arguments& a);
void ExpectMailCommand(ScriptedSession& s, const Arguments& a);

// dump_commands.cpp: what the session shows in the transcript.
void DumpBodyCommand(ScriptedSession& s, const Arguments& a);
void DumpStylesCommand(ScriptedSession& s, const Arguments& a);
void DumpDirCommand(ScriptedSession& s, const Arguments& a);
void DumpFileCommand(ScriptedSession& s, const Arguments& a);
void DumpRegCommand(ScriptedSession& s, const Arguments& a);
void DumpWindowsCommand(ScriptedSession& s, const Arguments& a);
void ScreenshotCommand(ScriptedSession& s, const Arguments& a);
// The desktop as a PNG file (also while a menu is open), told on the transcript.
void TakeScreenshot(ScriptedSession& s, const std::string& file);
void HelpCommand(ScriptedSession& s, const Arguments& a);

// program_commands.cpp: programs driven beside the browser (`run`, then `window "TITLE" [N]`,
// `click` (`all`: in every running program at once), `key`, `type`, `choose`,
// `answer color|font`, `screenshot`).
void RunProgramCommand(ScriptedSession& s, const Arguments& a);
void ProgramWindowCommand(ScriptedSession& s, const Arguments& a);
void ProgramClickCommand(ScriptedSession& s, const Arguments& a);
void ProgramTypeCommand(ScriptedSession& s, const Arguments& a);
// One chord pressed in the program: its modifiers held, then the key.
void ProgramKeyCommand(ScriptedSession& s, const std::string& chord, const std::vector<BYTE>& keys);
void ChooseCommand(ScriptedSession& s, const Arguments& a);
void AnswerDialogCommand(ScriptedSession& s, const Arguments& a);
void ProgramScreenshot(ScriptedSession& s, const std::string& file);
// Whether `click "CAPTION"`, `type` and `screenshot` go to the program.
bool ProgramTargeted();
// `window N`: back to the browser's windows.
void UntargetProgram();
// At the session's end: the programs are ended and waited for.
void EndProgram();

}  // namespace host::browser
