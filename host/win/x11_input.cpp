// X key symbols as virtual keys, and X buttons, motion and keys through the host's input path.
#include "host/win/x11_input.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include "host/text/utf.h"
#include "host/win/window_testing.h"

namespace host::win {

namespace {

// Keys of the punctuation row, as the platform names them on a US keyboard.
constexpr BYTE kOemKeys[][2] = {
    {';', 0xBA}, {'=', 0xBB}, {',', 0xBC},  {'-', 0xBD}, {'.', 0xBE},  {'/', 0xBF},
    {'`', 0xC0}, {'[', 0xDB}, {'\\', 0xDC}, {']', 0xDD}, {'\'', 0xDE},
};

struct NamedKey {
  unsigned long keysym;
  BYTE vk;
};
constexpr NamedKey kNamedKeys[] = {
    {XK_BackSpace, VK_BACK},
    {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},
    {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},
    {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE},
    {XK_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},
    {XK_End, VK_END},
    {XK_Home, VK_HOME},
    {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},
    {XK_Down, VK_DOWN},
    {XK_Insert, 0x2D},
    {XK_Delete, VK_DELETE},
    {XK_KP_Delete, VK_DELETE},
    {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},
    {XK_Meta_L, VK_MENU},
    {XK_ISO_Level3_Shift, VK_MENU},
};

struct Modifier {
  unsigned int mask;
  BYTE vk;
};
constexpr Modifier kModifiers[] = {
    {ShiftMask, VK_SHIFT}, {ControlMask, VK_CONTROL}, {Mod1Mask, VK_MENU}};

void TypeCharacter(char32_t c) {
  std::string utf8;
  host::text::AppendUtf8(c, utf8);
  TypeText(host::text::Utf8ToUtf16(utf8));
}

bool Typeable(char32_t c) {
  return c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && !(c >= 0xD800 && c <= 0xDFFF) &&
         (c & 0xFFFE) != 0xFFFE && !(c >= 0xFDD0 && c <= 0xFDEF) && c <= 0x10FFFF;
}

}  // namespace

char32_t TypedCharacter(unsigned long keysym, const char* bytes, int length) {
  char32_t c = 0;
  if (keysym >= 0x20 && keysym <= 0xFF)
    c = static_cast<char32_t>(keysym);  // Latin-1 key symbols are their code points
  else if ((keysym & 0xFF000000) == 0x01000000)
    c = static_cast<char32_t>(keysym & 0xFFFFFF);
  else if (length == 1)
    c = static_cast<unsigned char>(bytes[0]);
  return Typeable(c) ? c : 0;
}

BYTE VirtualKeyOfKeysym(unsigned long keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<BYTE>('A' + (keysym - XK_a));
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<BYTE>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<BYTE>(keysym);
  if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<BYTE>(0x70 + (keysym - XK_F1));
  for (auto& k : kNamedKeys)
    if (k.keysym == keysym) return k.vk;
  for (auto& k : kOemKeys)
    if (k[0] == keysym) return k[1];
  return 0;
}

bool TranslatedByLoop(BYTE vk) {
  return (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9') || vk == VK_SPACE ||
         vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE;
}

void SyncModifiers(unsigned int xState, BYTE except) {
  for (auto& m : kModifiers) {
    if (m.vk == except) continue;
    bool want = (xState & m.mask) != 0;
    bool have = GetAsyncKeyState(m.vk) < 0;
    if (want != have) keybd_event(m.vk, 0, want ? 0 : KEYEVENTF_KEYUP, 0);
  }
}

void FeedMotion(int rootX, int rootY) { MoveMouseTo(rootX, rootY); }

void FeedButton(unsigned int button, bool down, int rootX, int rootY, unsigned int xState) {
  MoveMouseTo(rootX, rootY);
  SyncModifiers(xState, 0);
  if (button == Button4 || button == Button5) {
    if (!down) return;
    // The wheel goes to the focus, as on the platform; a notch is 120.
    HWND target = GetFocus();
    if (!target) target = WindowFromPoint(POINT{rootX, rootY});
    if (!target) return;
    short delta = button == Button4 ? 120 : -120;
    WPARAM keys = (xState & ShiftMask ? MK_SHIFT : 0) | (xState & ControlMask ? MK_CONTROL : 0);
    PostMessage(target, WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(delta)),
                MAKELPARAM(static_cast<WORD>(rootX), static_cast<WORD>(rootY)));
    return;
  }
  UINT which = button == Button1   ? WM_LBUTTONDOWN
               : button == Button2 ? WM_MBUTTONDOWN
               : button == Button3 ? WM_RBUTTONDOWN
                                   : 0;
  if (which) MouseButton(which, down);
}

void FeedKey(unsigned long keysym, char32_t typed, bool down, unsigned int xState) {
  BYTE vk = VirtualKeyOfKeysym(keysym);
  SyncModifiers(xState, vk);
  if (!Typeable(typed)) typed = 0;
  if (!vk) {
    // A key the platform has no code for still types its character; one that types none
    // (a media key, a symbol no keyboard map knows) is nothing to the page.
    if (down && typed) TypeCharacter(typed);
    return;
  }
  keybd_event(vk, 0, down ? 0 : KEYEVENTF_KEYUP, 0);
  // Characters the loop does not make from the key (punctuation, accented
  // letters) follow the key down as the platform's WM_CHAR.
  bool ctrl = (xState & ControlMask) != 0;
  if (down && !ctrl && !TranslatedByLoop(vk) && typed) TypeCharacter(typed);
}

}  // namespace host::win
