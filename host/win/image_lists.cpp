// Image lists: icons scaled to one size, drawn by index.
#include "host/win/gdi_objects.h"
#include "platform/controls.h"

namespace host::win {
namespace {
struct ImageList {
  int cx = 16, cy = 16;
  std::vector<Icon> images;  // each scaled to cx x cy
};
struct ImageLists {
  std::mutex mutex;
  std::map<std::uintptr_t, ImageList> table;
  // Handles are numbered from here in steps of 4.
  std::uintptr_t next = 0x60010;
};
ImageLists& IL() {
  static ImageLists* l = new ImageLists;
  return *l;
}
// The one lookup of an image list handle.
ImageList* FindList(HIMAGELIST h) {
  auto it = IL().table.find(HandleValue(h));
  return it == IL().table.end() ? nullptr : &it->second;
}
// Nearest-neighbour scaling: each target pixel takes the source pixel at the same proportional
// place. For example, x 5 of a 16-wide target reads x 10 of a 32-wide source.
Icon Scaled(const Icon& src, int cx, int cy) {
  Icon out{cx, cy, std::vector<std::uint32_t>(static_cast<std::size_t>(cx) * cy)};
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x)
      out.premultiplied[static_cast<std::size_t>(y) * cx + x] =
          src.premultiplied[static_cast<std::size_t>(y * src.height / cy) * src.width +
                            x * src.width / cx];
  return out;
}
}  // namespace
}  // namespace host::win

using namespace host::win;

HIMAGELIST ImageList_Create(int cx, int cy, UINT, int, int) {
  // Sizes from 1 to 256 are accepted; the flags and counts are ignored.
  if (cx <= 0 || cy <= 0 || cx > 256 || cy > 256) return nullptr;
  auto& l = IL();
  std::lock_guard lock(l.mutex);
  HIMAGELIST h = HandleFromValue<HIMAGELIST>(l.next);
  l.next += 4;
  l.table[HandleValue(h)] = ImageList{cx, cy, {}};
  return h;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  auto& l = IL();
  std::lock_guard lock(l.mutex);
  return l.table.erase(HandleValue(list)) ? TRUE : FALSE;
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  // The icon is copied under the drawing-object lock, and that lock is let go before the list lock
  // is taken, so the two are never held together here.
  Icon copy;
  {
    auto& g = G();
    std::lock_guard lock(g.mutex);
    Icon* i = FindObject<Icon>(ToGdiObj(icon));
    if (!i) return -1;
    copy = *i;
  }
  auto& l = IL();
  std::lock_guard lock(l.mutex);
  ImageList* il = FindList(list);
  if (!il) return -1;
  Icon fitted = Scaled(copy, il->cx, il->cy);
  // An index of -1 appends and answers the new index. An existing index is replaced. Any other
  // index fails with -1.
  if (index == -1) {
    il->images.push_back(std::move(fitted));
    return static_cast<int>(il->images.size()) - 1;
  }
  if (index < 0 || static_cast<std::size_t>(index) >= il->images.size()) return -1;
  il->images[static_cast<std::size_t>(index)] = std::move(fitted);
  return index;
}

int ImageList_GetImageCount(HIMAGELIST list) {
  auto& l = IL();
  std::lock_guard lock(l.mutex);
  ImageList* il = FindList(list);
  // An unknown list counts as empty.
  return il ? static_cast<int>(il->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  auto& l = IL();
  std::lock_guard lock(l.mutex);
  ImageList* il = FindList(list);
  if (!il || !cx || !cy) return FALSE;
  *cx = il->cx, *cy = il->cy;
  return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT) {
  // The image is copied out under the list lock. It is then drawn through a temporary icon handle
  // that is destroyed afterwards, so drawing takes only the drawing-object lock.
  Icon image;
  {
    auto& l = IL();
    std::lock_guard lock(l.mutex);
    ImageList* il = FindList(list);
    if (!il || index < 0 || static_cast<std::size_t>(index) >= il->images.size()) return FALSE;
    image = il->images[static_cast<std::size_t>(index)];
  }
  HICON temp = FromGdiObj<HICON>(AddObject(std::move(image)));
  BOOL ok = DrawIcon(hdc, x, y, temp);
  DestroyIcon(temp);
  return ok;
}
