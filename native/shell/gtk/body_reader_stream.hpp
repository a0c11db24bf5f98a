#pragma once
// A GInputStream over the shell's BodyReader: WebKit pulls a scheme response's body through
// it piece by piece (GIO runs each read on a worker thread), instead of from one buffer.
#include "../src/backend.hpp"

#include <gio/gio.h>

#include <memory>

namespace kestrolune::shell {

// A new stream holding the reader; the caller owns the returned reference.
GInputStream* body_reader_stream_new(std::shared_ptr<BodyReader> reader);

}  // namespace kestrolune::shell
