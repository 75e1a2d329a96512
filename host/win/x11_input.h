// X key symbols as the platform's virtual keys, and X input fed to the host's input path.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace host::win {

// The virtual key of an unshifted X key symbol; 0 for a key the platform has no code for.
BYTE VirtualKeyOfKeysym(unsigned long keysym);

// The character a key types: from its key symbol (Latin-1 symbols and those that name a
// Unicode character), else from the bytes the keyboard's mapping gave (`bytes`, Latin-1).
// 0 when it types none a text can hold: a control, a surrogate, a noncharacter, beyond Unicode.
char32_t TypedCharacter(unsigned long keysym, const char* bytes, int length);

// Whether the loop's TranslateMessage makes the character of this key itself.
bool TranslatedByLoop(BYTE vk);

// Puts the host's Shift, Ctrl and Alt state in line with an X event's
// modifier state (a key pressed while another program had the focus);
// `except` is the key the event itself presses or lets go.
void SyncModifiers(unsigned int xState, BYTE except);

// One X button pressed or released at a point of the screen; buttons 4 and 5
// turn the wheel.
void FeedButton(unsigned int button, bool down, int rootX, int rootY, unsigned int xState);
void FeedMotion(int rootX, int rootY);
// A key with the character it types (0 for none).
void FeedKey(unsigned long keysym, char32_t typed, bool down, unsigned int xState);

}  // namespace host::win
