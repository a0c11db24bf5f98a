#include "kestrolune/midi/system_thread.hpp"

#include "kestrolune/midi/backend.hpp"

namespace kestrolune::midi {

struct MidiSystemThread::Job {
  enum class State { Waiting, Running, Done, Abandoned };
  std::function<void()> call;
  State state = State::Waiting;
  std::exception_ptr error;
};

MidiSystemThread::MidiSystemThread(std::chrono::milliseconds limit)
    : limit_(limit), last_progress_(std::chrono::steady_clock::now()), thread_([this] { work(); }) {}

MidiSystemThread::~MidiSystemThread() {
  {
    std::lock_guard guard(mutex_);
    stopping_ = true;
  }
  work_cv_.notify_all();
  thread_.join();
}

bool MidiSystemThread::stalled(std::chrono::steady_clock::time_point now) const {
  return busy_ && now - last_progress_ > limit_;
}

void MidiSystemThread::progress() {
  std::lock_guard guard(mutex_);
  last_progress_ = std::chrono::steady_clock::now();
}

void MidiSystemThread::run_job(std::function<void()> call) {
  auto job = std::make_shared<Job>();
  job->call = std::move(call);
  std::unique_lock guard(mutex_);
  // A held call keeps the thread: queueing behind it would only make this caller wait too.
  if (stalled(std::chrono::steady_clock::now())) throw MidiError(kSystemNotAnswering);
  queue_.push_back(job);
  work_cv_.notify_one();
  for (;;) {
    if (job->state == Job::State::Done) break;
    const auto now = std::chrono::steady_clock::now();
    // A job waits as long as the thread gets somewhere, with this job or those before it.
    if (stalled(now)) {
      if (job->state == Job::State::Waiting) job->state = Job::State::Abandoned;
      throw MidiError(kSystemNotAnswering);
    }
    if (busy_) done_cv_.wait_until(guard, last_progress_ + limit_ + std::chrono::milliseconds(1));
    else done_cv_.wait_for(guard, limit_);
  }
  if (job->error) std::rethrow_exception(job->error);
}

void MidiSystemThread::work() {
  std::unique_lock guard(mutex_);
  for (;;) {
    work_cv_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;
    auto job = std::move(queue_.front());
    queue_.pop_front();
    if (job->state == Job::State::Abandoned) continue;
    job->state = Job::State::Running;
    busy_ = true;
    last_progress_ = std::chrono::steady_clock::now();
    guard.unlock();
    try {
      job->call();
    } catch (...) {
      job->error = std::current_exception();
    }
    job->call = nullptr;  // what the call holds goes here, on this thread, not with the caller
    guard.lock();
    job->state = Job::State::Done;
    busy_ = false;
    last_progress_ = std::chrono::steady_clock::now();
    done_cv_.notify_all();
  }
}

}  // namespace kestrolune::midi
