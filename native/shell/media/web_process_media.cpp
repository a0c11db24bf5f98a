// A web process extension: WebKit loads it into the application's own web processes, and
// it runs there before any page. It lets their media player play asset URLs, through our
// GStreamer source, whose folder the host hands over. Kept out of the host's environment,
// these settings reach no other program the host starts: a browser started by "open" must
// neither load our source nor let web pages play local files.
#include <webkit2/webkit-web-extension.h>

#include <string>

namespace {

// Adds `item` to a list held in an environment variable, keeping what is already there.
void add_to_environment_list(const char* name, const std::string& item, const char* separator) {
  std::string list = item;
  if (const char* others = g_getenv(name); others && *others) list += separator + std::string(others);
  g_setenv(name, list.c_str(), TRUE);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension*,
                                                                               const GVariant* user_data) {
  auto* plugin_folder = const_cast<GVariant*>(user_data);
  if (!plugin_folder || !g_variant_is_of_type(plugin_folder, G_VARIANT_TYPE_STRING)) return;
  // Read when the player is first set up, after this. The player refuses every scheme it was
  // not told about before it looks for a source.
  add_to_environment_list("GST_PLUGIN_PATH", g_variant_get_string(plugin_folder, nullptr), ":");
  add_to_environment_list("WEBKIT_GST_ALLOWED_URI_PROTOCOLS", "asset", ",");
}
