#include "jack_server.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace kestrolune::midi::test {
namespace {

using namespace std::chrono_literals;

std::string unique_server_name() {
  static std::atomic<int> counter{0};
  return "kl-midi-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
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

JackServer::JackServer() : name_(unique_server_name()) {
  jack_set_error_function([](const char*) {});
  jack_set_info_function([](const char*) {});
  ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
  ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // The server goes when the test process goes, even if it crashes.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, STDIN_FILENO);
    ::dup2(devnull, STDOUT_FILENO);
    ::dup2(devnull, STDERR_FILENO);
    ::execlp("jackd", "jackd", "-t", "5000", "-n", name_.c_str(), "-d", "dummy", "-r", "48000", "-p", "512",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }

  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    jack_status_t status{};
    guard_ = jack_client_open("kl-test-guard", JackNoStartServer, &status);
    if (guard_) break;
    int wstatus = 0;
    if (::waitpid(pid_, &wstatus, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("jackd exited at start");
    }
    std::this_thread::sleep_for(20ms);
  }
  if (!guard_) {
    stop();
    throw std::runtime_error("jackd did not start within 10 s");
  }
  jack_activate(guard_);
}

JackServer::~JackServer() { stop(); }

void JackServer::stop() {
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
