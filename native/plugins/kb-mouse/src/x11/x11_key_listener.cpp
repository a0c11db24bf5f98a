#include "x11/x11_key_listener.hpp"

#include "x11/keysym_map.hpp"

#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace kestrolune::kb_mouse::x11 {
namespace {

// Keys whose keysym has no virtual-key code still need a stable identity; they report
// 65536 + the X keycode, above the range of codes that can be simulated.
constexpr std::uint32_t unmapped_key_base = 0x10000;

struct KeysymsFree {
  void operator()(KeySym* keysyms) const { XFree(keysyms); }
};

}  // namespace

void X11KeyListener::run(KeyEventSink& sink) {
  DisplayPtr data = open_display();
  {
    std::lock_guard lock(mutex_);
    if (stop_requested_) return;
    if (!data || !(control_ = open_display()) || !create_context()) {
      control_.reset();
      return;
    }
    // The server sends recorded data only when it flushes output to some client, and a key
    // that no client listens to causes none: the data would wait for unrelated traffic.
    // Listening on the root window makes every key that reaches it flush the recording.
    // Those events are never read; each translation's round trip discards them.
    XSelectInput(control_.get(), DefaultRootWindow(control_.get()), KeyPressMask | KeyReleaseMask);
    XSync(control_.get(), False);
    sink_ = &sink;
  }
  // Blocks, calling on_record_data, until the context is disabled.
  XRecordEnableContext(data.get(), context_, &X11KeyListener::on_record_data, reinterpret_cast<XPointer>(this));

  std::lock_guard lock(mutex_);
  sink_ = nullptr;
  XRecordFreeContext(control_.get(), context_);
  context_ = 0;
  enabled_ = false;
  control_.reset();
}

// Called with mutex_ held. Fails when the server has no RECORD extension.
bool X11KeyListener::create_context() {
  int major = 0, minor = 0;
  if (!XRecordQueryVersion(control_.get(), &major, &minor)) return false;
  XRecordRange* range = XRecordAllocRange();
  if (!range) return false;
  range->device_events.first = KeyPress;
  range->device_events.last = KeyRelease;
  XRecordClientSpec clients = XRecordAllClients;
  context_ = XRecordCreateContext(control_.get(), 0, &clients, 1, &range, 1);
  XFree(range);
  return context_ != 0;
}

void X11KeyListener::stop() {
  std::lock_guard lock(mutex_);
  stop_requested_ = true;
  // Before the start of data arrives, on_record_data disables the context itself.
  if (enabled_) {
    XRecordDisableContext(control_.get(), context_);
    XFlush(control_.get());
  }
}

void X11KeyListener::on_record_data(XPointer self, XRecordInterceptData* data) {
  reinterpret_cast<X11KeyListener*>(self)->handle(data);
  XRecordFreeData(data);
}

void X11KeyListener::handle(XRecordInterceptData* data) {
  if (data->category == XRecordStartOfData) {
    std::lock_guard lock(mutex_);
    enabled_ = true;
    if (stop_requested_) {
      XRecordDisableContext(control_.get(), context_);
      XFlush(control_.get());
    }
    return;
  }
  if (data->category != XRecordFromServer || data->data_len * 4 < sizeof(xEvent)) return;
  const auto* event = reinterpret_cast<const xEvent*>(data->data);
  const int type = event->u.u.type & 0x7F;
  const unsigned keycode = event->u.u.detail;
  const unsigned state = event->u.keyButtonPointer.state;

  std::unique_lock lock(mutex_);
  XSync(control_.get(), True);
  if (type == KeyPress) {
    Key key = translate(keycode, state);
    lock.unlock();
    sink_->key_down(key);
  } else if (type == KeyRelease) {
    // Some servers report each auto-repeat as a release immediately followed by a press.
    // The server handles both before this release reaches us, so the key already reads
    // as down again: the release is not reported and the press counts as the repeat.
    if (key_is_down(keycode)) return;
    Key key = translate(keycode, state);
    lock.unlock();
    sink_->key_up(key);
  }
}

// Called with mutex_ held.
Key X11KeyListener::translate(unsigned keycode, unsigned state) {
  Display* display = control_.get();
  int per_keycode = 0;
  std::unique_ptr<KeySym, KeysymsFree> keysyms(
      XGetKeyboardMapping(display, static_cast<KeyCode>(keycode), 1, &per_keycode));
  KeySym keysym = (keysyms && per_keycode > 0) ? keysyms.get()[0] : NoSymbol;
  // Keypad keys give their digit (level 2) only while NumLock is on, as their codes do.
  if (keysyms && per_keycode > 1 && is_keypad_number_keysym(keysyms.get()[1])) {
    unsigned num_lock_mask = 0;
    if (KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock)) {
      if (XModifierKeymap* modifiers = XGetModifierMapping(display)) {
        for (int mod = 0; mod < 8; ++mod)
          for (int i = 0; i < modifiers->max_keypermod; ++i)
            if (modifiers->modifiermap[mod * modifiers->max_keypermod + i] == num_lock) num_lock_mask |= 1u << mod;
        XFreeModifiermap(modifiers);
      }
    }
    if (state & num_lock_mask) keysym = keysyms.get()[1];
  }
  if (auto code = code_for_keysym(keysym)) return key_from_code(*code);
  return UnknownKey{unmapped_key_base + keycode};
}

// Called with mutex_ held.
bool X11KeyListener::key_is_down(unsigned keycode) {
  char keys[32] = {};
  XQueryKeymap(control_.get(), keys);
  return (keys[keycode / 8] >> (keycode % 8)) & 1;
}

}  // namespace kestrolune::kb_mouse::x11
