// Running the system's colour dialog on a kept colour.
#include "config/color_choice.h"

#include "platform/common_dialogs.h"

bool TColorChoice::Execute(HWND owner) {
  CHOOSECOLOR cc;
  cc.hwndOwner = owner;
  // No colour opens the dialog on black, as an unset colour value does.
  cc.rgbResult = color == COLOR_NONE ? 0 : color;
  COLORREF custom[16] = {};
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ANYCOLOR;
  if (!ChooseColor(&cc)) return false;
  color = cc.rgbResult;
  return true;
}
