// A program that a session drives from another process.
#pragma once

namespace host::win {

// Called by a thread's message loop when it has nothing to do. In a program
// started by a session (the driver variable set), the first thread to loop
// takes the session's next command here. Answers whether it acted, so that
// the loop looks at its queue again.
bool RemoteDriverIdle();
// Takes the driver on for the calling thread if the program is driven: the
// thread that makes the first window, so that boxes shown before its loop
// first runs are the session's to answer.
void EnsureRemoteDriver();
// Whether the calling thread is the one a session drives.
bool IsRemoteDriverThread();

}  // namespace host::win
