// What the two style dialogs share: their fixed texts, closing rules and help.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "config/color_choice.h"
#include "platform/window.h"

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
// The colour text of a colour box: "#" when unticked, and when ticked with no
// colour chosen (no colour is kept rather than an invented one).
std::string ColourText(bool ticked, const TColorChoice& c);
