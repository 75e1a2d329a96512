// A SQLite VFS that passes every call to the real one and fails the calls a
// FaultPlan picks, so that tests rerun a scenario failing at each step.
#pragma once

#include "tests/support/fault_plan.h"

namespace host::registry {

// Registers the VFS (once) and answers its name, for Hive::Open.
const char* FaultVfsName();

// Storage calls from now on ask `plan` whether they fail (a failed write
// answers SQLITE_FULL when the plan fills the disk, an I/O error otherwise);
// nullptr disarms. The plan must outlive its arming.
void ArmFaultVfs(support::testing::FaultPlan* plan);

// As ArmFaultVfs, but the call the plan fails kills the process (SIGKILL)
// before it reaches the disk, as a kill at that moment would.
void ArmFaultVfsToKill(support::testing::FaultPlan* plan);

}  // namespace host::registry
