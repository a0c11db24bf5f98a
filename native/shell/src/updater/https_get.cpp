/*
 * Performs one bounded HTTPS download with libcurl. The body is collected through a write callback
 * into a size-limited sink, and both curl errors and the size limit are turned into exceptions.
 */
#include "https_get.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace kestrolune::shell {
namespace {

struct Sink {
  std::string body;
  std::size_t limit;
  bool too_large = false;
};

// Returning less than the offered count makes curl abort with a write error, and too_large records
// that the limit, not the network, ended the transfer. E.g. with a limit of 10 and 8 bytes held, a
// 4-byte chunk makes 12 and is refused.
size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  if (sink->body.size() + n > sink->limit) {
    sink->too_large = true;
    return 0;  // aborts the transfer
  }
  sink->body.append(data, n);
  return n;
}

}  // namespace

HttpsResponse https_get(const std::string& url, const HttpsOptions& options) {
  static std::once_flag init;
  // libcurl's global set-up is not thread-safe, so it runs exactly once for all calls.
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) throw std::runtime_error("cannot start an HTTP client");
  Sink sink{{}, options.max_bytes};
  char error[CURL_ERROR_SIZE] = {0};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps curl from using signals for its timeouts, which a multithreaded process cannot rely on.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connect_timeout.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(options.total_timeout.count()));
  curl_easy_setopt(c, CURLOPT_USERAGENT, options.user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  // Refused before any of it arrives when the server announces the length.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  if (!options.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());
  const CURLcode rc = curl_easy_perform(c);
  // Checked before rc: an aborted write ends as a plain write error and would otherwise read as a
  // transport failure.
  if (sink.too_large || rc == CURLE_FILESIZE_EXCEEDED) throw ResponseTooLarge("the response is larger than allowed");
  if (rc != CURLE_OK)
    throw std::runtime_error(std::string("request failed: ") + (*error ? error : curl_easy_strerror(rc)));
  HttpsResponse res;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &res.status);
  res.body = std::move(sink.body);
  return res;
}

}  // namespace kestrolune::shell
