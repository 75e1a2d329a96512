// Running the system's font dialog on a kept font.
#include "config/font_choice.h"

#include <cstring>

#include "platform/common_dialogs.h"

bool TFontChoice::Execute(HWND owner) {
  LOGFONT lf;
  // Points to pixels at 96 per inch, negated so the height is that of the characters: 10 points
  // gives -MulDiv(10, 96, 72) = -13.
  lf.lfHeight = -MulDiv(size, 96, 72);
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = italic;
  std::strncpy(lf.lfFaceName, face.c_str(), sizeof lf.lfFaceName - 1);
  CHOOSEFONT cf;
  cf.hwndOwner = owner;
  cf.lpLogFont = &lf;
  cf.Flags =
      CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE | CF_FORCEFONTEXIST | CF_SCRIPTSONLY;
  cf.nSizeMin = 6;
  cf.nSizeMax = 14;
  if (!ChooseFont(&cf)) return false;
  face = lf.lfFaceName;
  // The dialog's size is in tenths of a point, so 105 becomes 10.
  size = cf.iPointSize / 10;
  bold = lf.lfWeight >= FW_BOLD;
  italic = lf.lfItalic != 0;
  return true;
}
