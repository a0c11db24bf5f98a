#pragma once
// A private JACK server ("jackd -d dummy") for one test process: unique server name, so
// tests may run in parallel, started and stopped within bounded time.
#include <jack/jack.h>
#include <sys/types.h>

#include <string>

namespace kestrolune::midi::test {

class JackServer {
 public:
  // Starts the server and points this process's JACK clients at it (JACK_DEFAULT_SERVER),
  // in namespaces of the process's own where the system allows (jack_isolation.hpp). Throws
  // std::runtime_error when it does not accept clients within a few seconds, naming what
  // holds JACK's shared state when that is why.
  JackServer();
  ~JackServer();
  JackServer(const JackServer&) = delete;
  JackServer& operator=(const JackServer&) = delete;

  const std::string& name() const { return name_; }
  // A client of the test's own, for looking at the server's ports and connections.
  jack_client_t* client() const { return guard_; }

  // Stops the server's process (SIGSTOP) and lets it go on (SIGCONT): a server that hangs.
  void pause();
  void resume();

 private:
  void try_start(const std::string& name);
  void stop();

  std::string name_;
  pid_t pid_ = -1;
  int lock_fd_ = -1;          // holds the claim on the server name
  std::string not_isolated_;  // why the process shares JACK's state with the machine, if it does
  jack_client_t* guard_ = nullptr;
};

}  // namespace kestrolune::midi::test
