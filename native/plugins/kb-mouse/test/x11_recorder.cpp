#include "x11_recorder.hpp"

#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

namespace kb_mouse_test {

XRecorder::XRecorder() : control_(XOpenDisplay(nullptr)), data_(XOpenDisplay(nullptr)) {
  if (!control_ || !data_) throw std::runtime_error("no X display");
  XRecordRange* range = XRecordAllocRange();
  range->device_events.first = KeyPress;
  range->device_events.last = ButtonRelease;
  XRecordClientSpec clients = XRecordAllClients;
  context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
  XFree(range);
  XSync(control_, False);
  thread_ = std::thread(
      [this] { XRecordEnableContext(data_, context_, &XRecorder::on_data, reinterpret_cast<XPointer>(this)); });
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return started_; });
}

XRecorder::~XRecorder() {
  XRecordDisableContext(control_, context_);
  XFlush(control_);
  thread_.join();
  XRecordFreeContext(control_, context_);
  XCloseDisplay(data_);
  XCloseDisplay(control_);
}

void XRecorder::on_data(XPointer self_pointer, XRecordInterceptData* data) {
  auto* self = reinterpret_cast<XRecorder*>(self_pointer);
  {
    std::lock_guard lock(self->mutex_);
    if (data->category == XRecordStartOfData) self->started_ = true;
    if (data->category == XRecordFromServer) {
      const auto* event = reinterpret_cast<const xEvent*>(data->data);
      self->events_.push_back({event->u.u.type & 0x7F, event->u.u.detail,
                               static_cast<std::uint32_t>(event->u.keyButtonPointer.time),
                               std::chrono::steady_clock::now()});
    }
  }
  self->changed_.notify_all();
  XRecordFreeData(data);
}

bool XRecorder::wait_for(const std::function<bool(const std::vector<RecordedEvent>&)>& done,
                         std::chrono::milliseconds timeout) {
  // The server passes recorded data on only when it flushes output to some client; a round
  // trip of our own makes it flush while nobody listens to the keys being injected.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  while (!done(events_)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    lock.unlock();
    XSync(control_, False);
    lock.lock();
    changed_.wait_for(lock, std::chrono::milliseconds(10), [&] { return done(events_); });
  }
  return true;
}

std::vector<RecordedEvent> XRecorder::events() {
  std::lock_guard lock(mutex_);
  return events_;
}

XClient::XClient() : display_(XOpenDisplay(nullptr)) {
  if (!display_) throw std::runtime_error("no X display");
}
XClient::~XClient() { XCloseDisplay(display_); }

unsigned XClient::keycode(unsigned long keysym) const { return XKeysymToKeycode(display_, keysym); }

void XClient::key(unsigned long keysym, bool press) {
  XTestFakeKeyEvent(display_, keycode(keysym), press ? True : False, CurrentTime);
  XFlush(display_);
}

void XClient::pointer(int& x, int& y) const {
  Window root = 0, child = 0;
  int wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &wx, &wy, &mask);
}

}  // namespace kb_mouse_test
