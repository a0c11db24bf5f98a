#pragma once
// Runs the MIDI system's calls one at a time on a thread of their own. A JACK server that is
// stopped, or whose shared state another process has left locked, never answers a call: the
// caller gets an error after a time limit instead of waiting with it, and the thread takes up
// the next calls once the system answers again.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace kestrolune::midi {

inline constexpr const char* kSystemNotAnswering = "The MIDI system (JACK) does not answer";

class MidiSystemThread {
 public:
  static constexpr std::chrono::milliseconds kDefaultLimit{3000};

  explicit MidiSystemThread(std::chrono::milliseconds limit = kDefaultLimit);
  // Runs the calls still queued, then joins: it waits for a call the system holds.
  ~MidiSystemThread();
  MidiSystemThread(const MidiSystemThread&) = delete;
  MidiSystemThread& operator=(const MidiSystemThread&) = delete;

  // Runs `call` on the thread and returns what it returns or throws what it throws. Throws
  // MidiError(kSystemNotAnswering) when the thread has got nowhere for the limit while the call
  // waited (a call that has not started then never runs), and at once while an earlier call is
  // held that long. The call owns everything it uses: it may outlive the wait.
  template <class Call>
  auto run(Call call) -> decltype(call()) {
    using Result = decltype(call());
    if constexpr (std::is_void_v<Result>) {
      run_job(std::move(call));
    } else {
      auto result = std::make_shared<std::optional<Result>>();
      run_job([call = std::move(call), result]() mutable { result->emplace(call()); });
      return std::move(**result);
    }
  }

  // Tells the thread that the running call has got somewhere: its limit starts again.
  void progress();

 private:
  struct Job;
  void run_job(std::function<void()> call);
  void work();
  bool stalled(std::chrono::steady_clock::time_point now) const;

  const std::chrono::milliseconds limit_;
  std::mutex mutex_;
  std::condition_variable work_cv_;  // a job was queued, or the thread is to stop
  std::condition_variable done_cv_;  // a job has ended
  std::deque<std::shared_ptr<Job>> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  std::chrono::steady_clock::time_point last_progress_;
  std::thread thread_;
};

}  // namespace kestrolune::midi
