// Menus that a session command opens, worked by the `menu` lines that follow the command.
#pragma once

namespace host::browser {

class ScriptedSession;

// Takes the `menu` lines after the current one and lets them choose in the next menu that
// opens (each on the transcript); a menu they do not reach is cancelled. RemoveMenuDriver
// after the command.
void InstallMenuDriver(ScriptedSession& session);
void RemoveMenuDriver();

}  // namespace host::browser
