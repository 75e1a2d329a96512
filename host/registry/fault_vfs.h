// A SQLite VFS that passes every call to the real one and can make the k-th
// storage call fail, so that tests rerun a scenario failing at each step.
#pragma once

namespace host {

// Registers the VFS (once) and answers its name, for Hive::Open.
const char* FaultVfsName();

// Counts storage calls from now on; the k-th (1-based) fails with an I/O
// error, 0 disarms. Answers nothing; read FaultVfsCalls for how many ran.
void ArmFaultVfs(int failAt);
int FaultVfsCalls();
// True once the armed call has failed.
bool FaultVfsFired();

}  // namespace host
