#include "jack_server.hpp"

#include "jack_isolation.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace kestrolune::midi::test {
namespace {

using namespace std::chrono_literals;

// JACK keeps a machine-wide table of a few server slots and frees the slot of a server
// that died only when a server of the same name starts: the names come from a small pool,
// and a name in use makes jackd exit at once, so the next one is tried.
constexpr int kServerNames = 6;

std::string server_name(int index) { return "kl-midi-test-" + std::to_string(index); }

// Whether a JACK client of this process's server would be let in, asked in a child process
// so that a client that hangs (the user's shared JACK state is held) cannot hang the test.
enum class Probe { Answered, Refused, Hangs };
Probe probe_client(std::chrono::milliseconds limit) {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    jack_status_t status{};
    ::_exit(jack_client_open("kl-test-probe", JackNoStartServer, &status) ? 0 : 1);
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Probe::Answered : Probe::Refused;
    std::this_thread::sleep_for(5ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return Probe::Hangs;
}

bool wait_exit(pid_t pid, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || r < 0) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

}  // namespace

JackServer::JackServer() {
  jack_set_error_function([](const char*) {});
  jack_set_info_function([](const char*) {});
  ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  not_isolated_ = isolate_from_shared_jack_state();
  for (int i = 0; i < kServerNames && !guard_; ++i) {
    // Test runs of other checkouts on this machine use the same names: claim one first.
    auto lock_path = "/tmp/kestrolune-" + server_name(i) + ".lock";
    int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    try_start(server_name(i));
    if (guard_) lock_fd_ = fd;
    else ::close(fd);
  }
  if (!guard_) throw std::runtime_error("no JACK server could be started");
  jack_activate(guard_);
}

void JackServer::try_start(const std::string& name) {
  name_ = name;
  ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The server goes when the test process goes, even if it crashes; SIGTERM lets it
    // give its slot back.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, STDIN_FILENO);
    ::dup2(devnull, STDOUT_FILENO);
    ::dup2(devnull, STDERR_FILENO);
    ::execlp("jackd", "jackd", "-t", "5000", "-n", name_.c_str(), "-d", "dummy", "-r", "48000", "-p", "512",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }

  // A server that neither exits (its name is taken) nor lets a client in, or a client that
  // hangs, is held by JACK's shared state.
  const auto held = [this] {
    stop();
    return std::runtime_error(
        "JACK does not answer: another process of this user holds JACK's shared state, and the tests cannot keep "
        "away from it here (" +
        not_isolated_ + "). What holds it:\n" + describe_shared_jack_state());
  };
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto probe = probe_client(5s);
    if (probe == Probe::Hangs) throw held();
    jack_status_t status{};
    if (probe == Probe::Answered) guard_ = jack_client_open("kl-test-guard", JackNoStartServer, &status);
    int wstatus = 0;
    if (guard_) {
      // Another process's server of this name answers while ours exits: not ours.
      std::this_thread::sleep_for(100ms);
      if (::waitpid(pid_, &wstatus, WNOHANG) != pid_) return;
      jack_client_close(guard_);
      guard_ = nullptr;
      pid_ = -1;
      return;
    }
    if (::waitpid(pid_, &wstatus, WNOHANG) == pid_) {
      pid_ = -1;  // this name is taken
      return;
    }
    std::this_thread::sleep_for(20ms);
  }
  throw held();
}

void JackServer::pause() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGSTOP);
  // The signal takes effect on its own time: wait until the process shows as stopped.
  siginfo_t info{};
  ::waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WNOWAIT);
}

void JackServer::resume() {
  if (pid_ > 0) ::kill(pid_, SIGCONT);
}

JackServer::~JackServer() {
  stop();
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

void JackServer::stop() {
  resume();  // a test that failed while the server was stopped must not hang here
  if (guard_) jack_client_close(guard_);
  guard_ = nullptr;
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (!wait_exit(pid_, 5s)) {
    ::kill(pid_, SIGKILL);
    wait_exit(pid_, 5s);
  }
  pid_ = -1;
}

}  // namespace kestrolune::midi::test
