#pragma once
// The tests' own observer of the X display: records every key and button event of every
// client with the RECORD extension, independently of the code under test.
#include <X11/Xlib.h>
#include <X11/extensions/record.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kb_mouse_test {

struct RecordedEvent {
  int type;         // KeyPress, KeyRelease, ButtonPress, ButtonRelease
  unsigned detail;  // keycode or button
  std::uint32_t server_time;
  std::chrono::steady_clock::time_point seen;
};

class XRecorder {
 public:
  XRecorder();  // returns once recording has started
  ~XRecorder();
  XRecorder(const XRecorder&) = delete;
  XRecorder& operator=(const XRecorder&) = delete;

  // Waits until the predicate holds over the events so far, or the timeout passes.
  bool wait_for(const std::function<bool(const std::vector<RecordedEvent>&)>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(3));
  std::vector<RecordedEvent> events();

 private:
  static void on_data(XPointer self, XRecordInterceptData* data);

  Display* control_;
  Display* data_;
  XRecordContext context_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  std::vector<RecordedEvent> events_;
  std::thread thread_;
};

// A test-side connection for injecting with XTest and reading the pointer.
class XClient {
 public:
  XClient();
  ~XClient();
  Display* display() const { return display_; }
  unsigned keycode(unsigned long keysym) const;
  void key(unsigned long keysym, bool press);
  void pointer(int& x, int& y) const;

 private:
  Display* display_;
};

}  // namespace kb_mouse_test
