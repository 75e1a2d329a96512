// A registered message broadcast by one process reaches the windows of another.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/win/window_testing.h"
#include "platform/window.h"
#include "tests/support/scoped_prefix.h"

extern char** environ;

namespace {

// Reads one line from the peer; empty after the guard time without one (a
// hang is a failure, not a wait).
std::string ReadLine(int fd) {
  std::string line;
  char c;
  while (true) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) return {};
    if (read(fd, &c, 1) != 1) return line;
    if (c == '\n') return line;
    line += c;
  }
}

TEST(Broadcast, RegisteredMessageReachesTheTopLevelWindowsOfAnotherProcess) {
  support::testing::ScopedPrefix prefix;
  setenv("MARGINO_PREFIX", prefix.path().c_str(), 1);
  const char* name = "Marginos Configuration Updated";
  UINT msg = RegisterWindowMessage(name);
  ASSERT_NE(msg, 0u);

  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* args[] = {const_cast<char*>(BROADCAST_PEER), const_cast<char*>(name), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, BROADCAST_PEER, &actions, nullptr, args, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);

  // The peer got the same number for the name.
  EXPECT_EQ(ReadLine(out[0]), "ready " + std::to_string(msg));
  // A message that is not registered is not carried to other processes.
  PostMessage(HWND_BROADCAST, WM_USER + 9, 1, 2);
  SendMessage(HWND_BROADCAST, msg, 23, -5);
  bool got = ReadLine(out[0]) == "got 23 -5";
  EXPECT_TRUE(got);
  // Having seen it, the peer ends by itself; otherwise it is ended here.
  if (!got) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(out[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  unsetenv("MARGINO_PREFIX");

  // The peer removed its socket when it ended; a socket left by a process
  // that died is removed by the next broadcast.
  std::string dir = host::win::DesktopRuntimeDir();
  auto sockets = [&] {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) n += e.path().extension() == ".sock";
    return n;
  };
  EXPECT_EQ(sockets(), 1);  // this process's own
  std::string stale = dir + "/p999999999.sock";
  int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", stale.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
  EXPECT_EQ(sockets(), 2);
  SendMessage(HWND_BROADCAST, msg, 0, 0);
  EXPECT_EQ(sockets(), 1);
}

}  // namespace
