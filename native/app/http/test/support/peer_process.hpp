/*
 * Test helpers for external processes. PeerProcess spawns a program with its standard output on a
 * pipe, reads the first line as a port number, then closes the pipe; its destructor sends SIGTERM
 * and waits for the child to exit. start_http_peer runs the configured peer script under python3
 * with any extra arguments. run_command collects a shell command's whole standard output.
 */
#pragma once
// Starts a helper program (the Python HTTP peer) that prints its port on its first line,
// and stops it when the object goes away.
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kestrolune::http::test {

class PeerProcess {
 public:
  // Inside the child, the pipe's write end becomes standard output and the read end is closed, so
  // the only thing the parent reads is what the child prints.
  explicit PeerProcess(std::vector<std::string> argv) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    // posix_spawnp returns an error number instead of setting errno; any nonzero value means no
    // child was started and pid_ is not used.
    const int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end; otherwise read would never see end-of-file if the
    // child exited before printing a newline.
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      throw std::runtime_error("could not start " + argv[0]);
    }
    std::string line;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    close(fds[0]);
    // std::stoi throws on a line that does not start with a number, so a peer that prints
    // something else also fails the constructor.
    if (line.empty()) throw std::runtime_error("peer printed no port");
    port_ = std::stoi(line);
  }
  ~PeerProcess() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // With copying deleted and no move declared, only one object can signal the pid; start_http_peer
  // and its callers rely on C++17 guaranteed elision of the returned prvalue.
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  pid_t pid_ = 0;
  int port_ = 0;
};

inline PeerProcess start_http_peer(std::vector<std::string> extra = {}) {
  std::vector<std::string> argv{"/usr/bin/python3", KESTROLUNE_HTTP_PEER};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return PeerProcess(std::move(argv));
}

// Runs a shell command and answers its standard output (the reference client, curl).
inline std::string run_command(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("popen failed");
  char buffer[65536];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

}  // namespace kestrolune::http::test
