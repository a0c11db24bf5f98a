#pragma once
// Helpers shared by the MIDI tests: an event recorder and JACK virtual devices.
#include "kestrolune/midi/events.hpp"

#include <RtMidi.h>
#include <boost/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrolune::midi::test {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Collects what the plugin emits; safe to feed from any thread.
class EventRecorder {
 public:
  struct Event {
    std::string name;
    boost::json::value payload;
  };

  EventSink sink() {
    return [this](const std::string& name, const boost::json::value& payload) {
      std::lock_guard guard(mutex_);
      events_.push_back({name, payload});
      cv_.notify_all();
    };
  }

  // Waits until `done` holds for the events seen so far.
  bool wait_until(const std::function<bool(const std::vector<Event>&)>& done, std::chrono::milliseconds limit = 5s) {
    std::unique_lock guard(mutex_);
    return cv_.wait_for(guard, limit, [&] { return done(events_); });
  }

  std::vector<Event> named(const std::string& name) {
    std::lock_guard guard(mutex_);
    std::vector<Event> out;
    for (auto& e : events_)
      if (e.name == name) out.push_back(e);
    return out;
  }

  static std::size_t count(const std::vector<Event>& events, const std::string& name) {
    std::size_t n = 0;
    for (auto& e : events) n += e.name == name;
    return n;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Event> events_;
};

// A device that plays into the computer: it shows up as one of the plugin's inputs.
class VirtualSource {
 public:
  VirtualSource(const std::string& client, const std::string& port)
      : out_(std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, client)) {
    out_->openVirtualPort(port);
  }
  // Closed a little before it goes: RtMidi's JACK output may still be in a process cycle.
  ~VirtualSource() {
    out_->closePort();
    std::this_thread::sleep_for(50ms);
  }
  void send(const Bytes& message) { out_->sendMessage(message.data(), message.size()); }

 private:
  std::unique_ptr<RtMidiOut> out_;
};

// A device the computer plays to: it shows up as one of the plugin's outputs and
// records every message it receives.
class VirtualSink {
 public:
  VirtualSink(const std::string& client, const std::string& port)
      : in_(std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, client)) {
    in_->ignoreTypes(false, false, false);
    in_->setCallback(&VirtualSink::on_message, this);
    in_->openVirtualPort(port);
  }
  ~VirtualSink() { in_.reset(); }

  bool wait_for_count(std::size_t n, std::chrono::milliseconds limit = 5s) {
    std::unique_lock guard(mutex_);
    return cv_.wait_for(guard, limit, [&] { return received_.size() >= n; });
  }
  std::vector<Bytes> received() {
    std::lock_guard guard(mutex_);
    return received_;
  }

 private:
  static void on_message(double, std::vector<unsigned char>* message, void* self) {
    auto* sink = static_cast<VirtualSink*>(self);
    std::lock_guard guard(sink->mutex_);
    sink->received_.emplace_back(message->begin(), message->end());
    sink->cv_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Bytes> received_;
  std::unique_ptr<RtMidiIn> in_;
};

}  // namespace kestrolune::midi::test
