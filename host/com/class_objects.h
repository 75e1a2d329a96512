// The class objects offered by the running program.
#pragma once

#include "platform/class_objects.h"

namespace host::com {

// The offered class object for the class in that context, with a reference
// for the caller; null when none is offered.
IUnknown* TakeOfferedClassObject(REFCLSID clsid, DWORD context);

}  // namespace host::com
