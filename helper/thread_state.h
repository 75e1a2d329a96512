// State that the markers of one browser thread share.
#pragma once

#include <cstdint>

#include "platform/com.h"
#include "platform/page.h"
#include "platform/window.h"

class myDoc;
class TMarker;

struct ThreadState {
  std::int32_t languageBase = 20000;  // as the last settings reload read it
  // The hover timer over notes: its id, the element it waits on, and the
  // model of the marker that started it.
  UINT_PTR hoverTimer = 0;
  ComPtr<IHTMLElement> hoverElement;
  myDoc* hoverDoc = nullptr;
  TMarker* hoverMarker = nullptr;  // the marker whose model hoverDoc is
};

// This thread's state.
ThreadState& CurrentThreadState();
