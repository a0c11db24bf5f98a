// Custom schemes: the app's own and the asset protocol, answered by the shell's handlers.
#include "gtk_backend_impl.hpp"

#include "body_reader_stream.hpp"
#include "kestrolune/common/ascii.hpp"

#include <stdexcept>
#include <utility>

namespace kestrolune::shell::gtk {

// Each call adds one SchemeEntry, whose address WebKit holds with no destroy notify, so schemes_
// alone keeps it alive.
void GtkBackend::register_scheme(const std::string& scheme, SchemeHandler handler) {
  auto entry = std::make_unique<SchemeEntry>(SchemeEntry{this, std::move(handler)});
  webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(), &GtkBackend::on_scheme_request, entry.get(),
                                         nullptr);
  auto* security = webkit_web_context_get_security_manager(context_.get());
  // A secure scheme counts as a secure context, and a CORS-enabled one accepts cross-origin
  // requests from pages.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  schemes_.push_back(std::move(entry));
}

void GtkBackend::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* entry = static_cast<SchemeEntry*>(data);
  SchemeRequest req;
  // A null method falls back to "GET" through the GNU ?: extension.
  req.method = webkit_uri_scheme_request_get_http_method(request) ?: "GET";
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  // GLib refuses a path that decodes to a NUL ("%00") or has a broken escape: such a
  // request reaches no handler (a NUL would cut a file path short).
  GChars path(g_uri_unescape_string(raw_path ? raw_path : "/", nullptr));
  if (!path) {
    finish_plain(request, 400, "Bad Request");
    return;
  }
  req.path = path.get();
  // Handlers always see a leading slash, so "index.html" becomes "/index.html".
  if (req.path.empty() || req.path[0] != '/') req.path.insert(0, "/");
  // The query is taken from the full URI. A URI that fails to parse just leaves the query empty.
  if (GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr)) {
    if (const char* q = g_uri_get_query(uri)) req.query = q;
    g_uri_unref(uri);
  }
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    // Names are lowercased to form the keys, so handlers can look up "content-type" whatever
    // casing the page used. A repeated header keeps only its last value.
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer out) {
          (*static_cast<std::map<std::string, std::string>*>(out))[common::ascii_lower(name)] = value;
        },
        &req.headers);
  }
  req.window_label = app_window_of(entry->backend, webkit_uri_scheme_request_get_web_view(request));

  SchemeResponse res;
  // A throwing handler becomes a 500 response with the exception text as a plain-text body, so the
  // request is still finished.
  try {
    res = entry->handler(req);
  } catch (const std::exception& e) {
    res.status = 500;
    res.reason = "Internal Server Error";
    res.content_type = "text/plain";
    res.body = std::make_shared<const std::string>(e.what());
  }
  GPtr<GInputStream> stream;
  gint64 length = 0;
  // A streamed body reports the length the handler declared, not one measured here.
  if (res.body_reader) {
    stream.reset(body_reader_stream_new(res.body_reader));
    length = static_cast<gint64>(res.body_length);
  } else {
    // The GBytes points into the string's memory, and a heap shared_ptr released by the free
    // function keeps that string alive while WebKit reads it.
    auto* holder = new std::shared_ptr<const std::string>(res.body);
    GBytes* bytes = g_bytes_new_with_free_func(
        res.body->data(), res.body->size(),
        [](gpointer p) { delete static_cast<std::shared_ptr<const std::string>*>(p); }, holder);
    stream.reset(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    length = static_cast<gint64>(res.body->size());
  }
  GPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(res.status), res.reason.c_str());
  if (!res.content_type.empty()) webkit_uri_scheme_response_set_content_type(response.get(), res.content_type.c_str());
  // Content-Type goes both on the response and into its headers.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!res.content_type.empty()) soup_message_headers_replace(headers, "Content-Type", res.content_type.c_str());
  // Handler headers are appended, so a name that is already present, such as Content-Type, is sent
  // twice rather than replaced.
  for (const auto& [name, value] : res.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// For example, a path that decodes to a NUL gets a 400 with an empty body here.
void GtkBackend::finish_plain(WebKitURISchemeRequest* request, int status, const char* reason) {
  GPtr<GInputStream> empty(g_memory_input_stream_new());
  GPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(empty.get(), 0));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), reason);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace kestrolune::shell::gtk
