// Per-thread state of the browser-side objects.
#include "helper/thread_state.h"

ThreadState& CurrentThreadState() {
  thread_local ThreadState state;
  return state;
}
