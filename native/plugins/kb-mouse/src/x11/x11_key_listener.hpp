#pragma once
// Global key listener over the RECORD extension: one connection receives the recorded
// device events, another (the control connection) manages the context and answers the
// keymap questions asked while translating an event.
#include "kestrolune/kb_mouse/input_backend.hpp"
#include "x11/display.hpp"

#include <X11/extensions/record.h>

#include <mutex>

namespace kestrolune::kb_mouse::x11 {

class X11KeyListener final : public KeyListener {
 public:
  void run(KeyEventSink& sink) override;
  void stop() override;

 private:
  bool create_context();
  static void on_record_data(XPointer self, XRecordInterceptData* data);
  void handle(XRecordInterceptData* data);
  Key translate(unsigned keycode, unsigned state);
  bool key_is_down(unsigned keycode);

  std::mutex mutex_;  // guards control_, context_ and the flags
  DisplayPtr control_;
  XRecordContext context_ = 0;
  bool enabled_ = false;
  bool stop_requested_ = false;
  KeyEventSink* sink_ = nullptr;  // set for the duration of run
};

}  // namespace kestrolune::kb_mouse::x11
