// A GStreamer source for the asset protocol's URLs. The web view's media player runs in the
// web process and reads only web and blob addresses through the view's own loader; for any
// other scheme it asks GStreamer for a source element, and without one the media element
// fails with "source not supported". This source reads the local file that the URL names
// piece by piece, at the offsets the player asks for, so a sound plays and seeks from disk
// and no process ever holds the whole file. The page may read every path through the asset
// protocol, so this reads what the shell's asset handler would serve.
#define PACKAGE "kestrolune"  // GST_PLUGIN_DEFINE names the package that ships the plugin
#include "kestrolune/common/regular_file.hpp"

#include <gst/base/gstbasesrc.h>
#include <gst/gst.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

namespace {

// asset://localhost/<the absolute path as one encoded URI component>, as the page's
// convertFileSrc writes it: the path decoded, or nothing for any other form.
std::optional<std::string> local_path_of(const char* uri) {
  static constexpr char prefix[] = "asset://localhost/";
  if (!uri || std::strncmp(uri, prefix, sizeof prefix - 1) != 0) return std::nullopt;
  std::string encoded(uri + sizeof prefix - 1);
  encoded = encoded.substr(0, encoded.find_first_of("?#"));
  // GLib refuses a broken escape and one that decodes to a NUL, which would cut the path short.
  gchar* decoded = g_uri_unescape_string(encoded.c_str(), nullptr);
  if (!decoded) return std::nullopt;
  std::string path(decoded);
  g_free(decoded);
  if (path.empty() || path.front() != '/') return std::nullopt;
  return path;
}

struct AssetMediaSource {
  GstBaseSrc parent;
  gchar* uri;
  gchar* path;
  int fd;
  guint64 size;
};

struct AssetMediaSourceClass {
  GstBaseSrcClass parent_class;
};

void asset_media_source_uri_handler_init(gpointer iface, gpointer);

GType asset_media_source_get_type();

G_DEFINE_TYPE_WITH_CODE(AssetMediaSource, asset_media_source, GST_TYPE_BASE_SRC,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_URI_HANDLER, asset_media_source_uri_handler_init))

AssetMediaSource* self_of(gpointer object) { return reinterpret_cast<AssetMediaSource*>(object); }

// ---- the URI handler: which URLs this source takes ------------------------------------

GstURIType uri_type(GType) { return GST_URI_SRC; }

const gchar* const* uri_protocols(GType) {
  static const gchar* const protocols[] = {"asset", nullptr};
  return protocols;
}

gchar* get_uri(GstURIHandler* handler) { return g_strdup(self_of(handler)->uri); }

gboolean set_uri(GstURIHandler* handler, const gchar* uri, GError** error) {
  auto* self = self_of(handler);
  const auto path = local_path_of(uri);
  if (!path) {
    g_set_error(error, GST_URI_ERROR, GST_URI_ERROR_BAD_URI, "not a local file of the asset protocol: %s", uri);
    return FALSE;
  }
  g_free(self->uri);
  g_free(self->path);
  self->uri = g_strdup(uri);
  self->path = g_strdup(path->c_str());
  return TRUE;
}

void asset_media_source_uri_handler_init(gpointer iface, gpointer) {
  auto* handler = static_cast<GstURIHandlerInterface*>(iface);
  handler->get_type = uri_type;
  handler->get_protocols = uri_protocols;
  handler->get_uri = get_uri;
  handler->set_uri = set_uri;
}

// ---- the source: random access to one open file ----------------------------------------

gboolean start(GstBaseSrc* base) {
  auto* self = self_of(base);
  // The player starts its source on the page's thread: a FIFO, whose open waits for a
  // writer, or a device that never ends would hold the page. Only regular files are read.
  auto file = kestrolune::common::RegularFile::open(self->path ? self->path : "");
  if (!file) {
    GST_ELEMENT_ERROR(self, RESOURCE, NOT_FOUND, ("cannot read %s", self->uri ? self->uri : "(no URL)"), (nullptr));
    return FALSE;
  }
  self->size = file.size();
  self->fd = file.release();
  return TRUE;
}

gboolean stop(GstBaseSrc* base) {
  auto* self = self_of(base);
  if (self->fd >= 0) close(self->fd);
  self->fd = -1;
  return TRUE;
}

gboolean get_size(GstBaseSrc* base, guint64* size) {
  *size = self_of(base)->size;
  return TRUE;
}

gboolean is_seekable(GstBaseSrc*) { return TRUE; }

GstFlowReturn fill(GstBaseSrc* base, guint64 offset, guint length, GstBuffer* buffer) {
  auto* self = self_of(base);
  if (offset >= self->size) return GST_FLOW_EOS;
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) return GST_FLOW_ERROR;
  gsize done = 0;
  const gsize wanted = MIN(static_cast<guint64>(length), self->size - offset);
  while (done < wanted) {
    const ssize_t got = pread(self->fd, map.data + done, wanted - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // the file shrank or cannot be read: the player sees the end early
    done += static_cast<gsize>(got);
  }
  gst_buffer_unmap(buffer, &map);
  if (done == 0) {
    GST_ELEMENT_ERROR(self, RESOURCE, READ, ("cannot read %s", self->uri), (nullptr));
    return GST_FLOW_ERROR;
  }
  gst_buffer_resize(buffer, 0, static_cast<gssize>(done));
  GST_BUFFER_OFFSET(buffer) = offset;
  GST_BUFFER_OFFSET_END(buffer) = offset + done;
  return GST_FLOW_OK;
}

void finalize(GObject* object) {
  auto* self = self_of(object);
  if (self->fd >= 0) close(self->fd);
  g_free(self->uri);
  g_free(self->path);
  G_OBJECT_CLASS(asset_media_source_parent_class)->finalize(object);
}

void asset_media_source_class_init(AssetMediaSourceClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = finalize;
  auto* element = GST_ELEMENT_CLASS(klass);
  static GstStaticPadTemplate src = GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
  gst_element_class_add_static_pad_template(element, &src);
  gst_element_class_set_static_metadata(element, "Asset protocol source", "Source/File",
                                        "Reads the local file that an asset protocol URL names", "Kestrolune");
  auto* base = GST_BASE_SRC_CLASS(klass);
  base->start = start;
  base->stop = stop;
  base->get_size = get_size;
  base->is_seekable = is_seekable;
  base->fill = fill;
}

void asset_media_source_init(AssetMediaSource* self) {
  self->uri = nullptr;
  self->path = nullptr;
  self->fd = -1;
  self->size = 0;
  // Pieces of 64 KiB: few calls for a long file, little memory for each.
  gst_base_src_set_blocksize(GST_BASE_SRC(self), 64 * 1024);
}

gboolean plugin_init(GstPlugin* plugin) {
  return gst_element_register(plugin, "kestroluneassetsrc", GST_RANK_PRIMARY, asset_media_source_get_type());
}

}  // namespace

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, kestroluneasset,
                  "Local files of the asset protocol for the web view's media player", plugin_init, "0.1.9",
                  "Proprietary", "Kestrolune", "Kestrolune")
