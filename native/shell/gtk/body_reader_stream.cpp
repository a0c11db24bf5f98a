/*
 * Defines a private GObject subclass of GInputStream whose read virtual forwards to a BodyReader
 * held through a heap-allocated shared_ptr. body_reader_stream_new boxes the reader into the new
 * instance. Each read turns a C++ exception into a G_IO_ERROR_FAILED error, and finalize deletes
 * the box before chaining up to the parent class.
 */
#include "body_reader_stream.hpp"

#include <exception>

namespace kestrolune::shell {
namespace {

struct BodyReaderStream {
  GInputStream parent;
  // The shared_ptr sits in a heap box because GObject allocates and zero-fills instance memory
  // without running C++ constructors.
  std::shared_ptr<BodyReader>* reader;
};

struct BodyReaderStreamClass {
  GInputStreamClass parent_class;
};

GType body_reader_stream_get_type();

G_DEFINE_TYPE(BodyReaderStream, body_reader_stream, G_TYPE_INPUT_STREAM)

gssize body_reader_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
                               GError** error) {
  // A cancelled read reports the error and returns -1 without touching the reader.
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  auto* self = reinterpret_cast<BodyReaderStream*>(stream);
  try {
    // The reader's count goes to GIO unchanged, and GIO reads a 0 as the end of the stream.
    return static_cast<gssize>((*self->reader)->read(static_cast<char*>(buffer), count));
  } catch (const std::exception& e) {
    // No exception may cross back into C code. A reader that throws instead yields -1 with its
    // what() text as the error message.
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, e.what());
    return -1;
  }
}

void body_reader_stream_finalize(GObject* object) {
  // This drops the stream's reference to the reader. init leaves the box null, so a stream that
  // never received a reader deletes nothing.
  delete reinterpret_cast<BodyReaderStream*>(object)->reader;
  G_OBJECT_CLASS(body_reader_stream_parent_class)->finalize(object);
}

void body_reader_stream_class_init(BodyReaderStreamClass* klass) {
  G_INPUT_STREAM_CLASS(klass)->read_fn = body_reader_stream_read;
  G_OBJECT_CLASS(klass)->finalize = body_reader_stream_finalize;
}

void body_reader_stream_init(BodyReaderStream* self) { self->reader = nullptr; }

}  // namespace

GInputStream* body_reader_stream_new(std::shared_ptr<BodyReader> reader) {
  auto* stream = static_cast<BodyReaderStream*>(g_object_new(body_reader_stream_get_type(), nullptr));
  stream->reader = new std::shared_ptr<BodyReader>(std::move(reader));
  return G_INPUT_STREAM(stream);
}

}  // namespace kestrolune::shell
