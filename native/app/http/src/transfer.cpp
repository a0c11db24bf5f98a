#include "transfer.hpp"

#include "kestrolune/common/ascii.hpp"
#include "kestrolune/http/fetch_error.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

namespace kestrolune::http::detail {
namespace {

std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool has_header(const HeaderList& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return h.first == name; });
}

// The request cannot be set up: libcurl refuses an option (a URL or method longer than it
// takes) or has no memory for a handle.
FetchError builder_error(CURLcode code) {
  return FetchError(std::string("builder error: ") + curl_easy_strerror(code));
}

template <class T>
void set(CURL* easy, CURLoption option, T value) {
  if (const CURLcode code = curl_easy_setopt(easy, option, value); code != CURLE_OK) throw builder_error(code);
}

}  // namespace

Transfer::Transfer(HopRequest request, const boost::asio::any_io_executor& executor, std::shared_ptr<BodyBudget> budget)
    : request_(std::move(request)),
      budget_(std::move(budget)),
      body_(*budget_, kMaxBodyBytes),
      head_(executor),
      done_(executor),
      executor_(executor) {
  easy_ = curl_easy_init();
  if (!easy_) throw builder_error(CURLE_OUT_OF_MEMORY);
  set(easy_, CURLOPT_URL, request_.url.c_str());
  set(easy_, CURLOPT_NOSIGNAL, 1L);
  set(easy_, CURLOPT_ERRORBUFFER, error_buffer_);
  // Every request gets a connection of its own, never shared or kept.
  set(easy_, CURLOPT_FRESH_CONNECT, 1L);
  set(easy_, CURLOPT_FORBID_REUSE, 1L);
  // Redirects are followed one hop at a time by the caller, which applies their rules.
  set(easy_, CURLOPT_FOLLOWLOCATION, 0L);
  set(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  set(easy_, CURLOPT_PATH_AS_IS, 1L);
  // A proxy's CONNECT reply is not the server's response.
  set(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set(easy_, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  set(easy_, CURLOPT_HEADERDATA, this);
  set(easy_, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  set(easy_, CURLOPT_WRITEDATA, this);
  if (request_.connect_timeout_ms)
    set(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(*request_.connect_timeout_ms));
  if (!request_.ca_pem.empty()) {
    curl_blob blob{request_.ca_pem.data(), request_.ca_pem.size(), CURL_BLOB_NOCOPY};
    set(easy_, CURLOPT_CAINFO_BLOB, &blob);
  }

  const std::string& method = request_.method;
  if (method == "HEAD") {
    set(easy_, CURLOPT_NOBODY, 1L);
  } else if (method == "GET" && !request_.body) {
    set(easy_, CURLOPT_HTTPGET, 1L);
  } else {
    set(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  if (request_.body && method != "HEAD") {
    set(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body->size()));
    set(easy_, CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(request_.body->data()));
  }

  for (const auto& [name, value] : request_.headers) {
    // "name;" is curl's way of sending a header with an empty value.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    header_list_ = curl_slist_append(header_list_, line.c_str());
  }
  // Nothing the page did not ask for: no 100-continue wait, no form content type.
  if (!has_header(request_.headers, "expect")) header_list_ = curl_slist_append(header_list_, "Expect:");
  if (!has_header(request_.headers, "content-type")) header_list_ = curl_slist_append(header_list_, "Content-Type:");
  set(easy_, CURLOPT_HTTPHEADER, header_list_);
}

Transfer::~Transfer() {
  curl_easy_cleanup(easy_);
  curl_slist_free_all(header_list_);
}

std::size_t Transfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
  return static_cast<Transfer*>(self)->header_line(std::string_view(data, size * count)) ? size * count : 0;
}

bool Transfer::header_line(std::string_view line) {
  if (head_complete_) return true;  // trailers
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new response starts: an interim (1xx) one or the final one.
    headers_.clear();
    status_ = 0;
    const auto space = line.find(' ');
    if (space != std::string_view::npos && line.size() >= space + 4) {
      unsigned value = 0;
      bool digits = true;
      for (char c : line.substr(space + 1, 3)) {
        digits = digits && std::isdigit(static_cast<unsigned char>(c));
        value = value * 10 + static_cast<unsigned>(c - '0');
      }
      if (digits) status_ = static_cast<std::uint16_t>(value);
    }
    return true;
  }
  if (line.empty()) {
    if (status_ == 101) {
      // What follows is another protocol's, not a response to this request.
      switched_protocols_ = true;
      return false;
    }
    if (status_ >= 200) {
      head_complete_ = true;
      head_.set();
    }
    return true;
  }
  if ((line.front() == ' ' || line.front() == '\t') && !headers_.empty()) {
    // An obsolete folded continuation of the previous value.
    headers_.back().second += ' ';
    headers_.back().second += trim_ows(line);
    return true;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return true;
  headers_.emplace_back(common::ascii_lower(trim_ows(line.substr(0, colon))),
                        std::string(trim_ows(line.substr(colon + 1))));
  return true;
}

void Transfer::reserve_for_body() {
  // Saves regrowing a large body; a length that is absurd or unparsable is ignored.
  constexpr std::uint64_t kMaxReserve = kMaxBodyBytes;
  for (const auto& [name, value] : headers_) {
    if (name != "content-length") continue;
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    if (error == std::errc() && end == value.data() + value.size() && length <= kMaxReserve)
      body_.reserve(static_cast<std::size_t>(length));
    return;
  }
}

std::size_t Transfer::on_body(char* data, std::size_t size, std::size_t count, void* self) {
  auto* transfer = static_cast<Transfer*>(self);
  const std::size_t length = size * count;
  if (transfer->abandoned_) return CURL_WRITEFUNC_ERROR;
  if (transfer->in_parts_) return transfer->take_in_part(data, length);
  auto& body = transfer->body_;
  const bool reading = transfer->reading_;
  // Until the page asks for the body only a little of it is taken in; curl then keeps
  // this chunk and hands it over again once the transfer is resumed.
  if (!reading && body.size() + length > kPrefetchBytes) return CURL_WRITEFUNC_PAUSE;
  if (reading && !transfer->reserved_) {
    transfer->reserved_ = true;
    transfer->reserve_for_body();
  }
  const auto appended = body.append(reinterpret_cast<const std::uint8_t*>(data), length);
  if (appended == BodyBuffer::Append::taken) return length;
  // Past the budget the prefetch waits for the read; the read itself fails at once.
  if (appended == BodyBuffer::Append::over_budget && !reading) return CURL_WRITEFUNC_PAUSE;
  transfer->refused_ = appended;
  return CURL_WRITEFUNC_ERROR;
}

std::shared_ptr<OneShot> Transfer::part_waiter_if_ready() {
  if (!part_ready()) return nullptr;
  return std::exchange(part_waiter_, nullptr);
}

void Transfer::begin_parts() {
  std::shared_ptr<OneShot> waiter;
  {
    std::lock_guard lock(part_mutex_);
    part_ = body_.take();
    in_parts_ = true;
    waiter = part_waiter_if_ready();
  }
  if (waiter) waiter->set();
}

std::size_t Transfer::take_in_part(const char* data, std::size_t length) {
  std::shared_ptr<OneShot> waiter;
  {
    std::lock_guard lock(part_mutex_);
    // An empty part takes any chunk, so a chunk larger than a part cannot stall the transfer.
    if (!part_.empty() && part_.size() + length > kPartBytes) {
      part_paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    part_.insert(part_.end(), bytes, bytes + length);
    waiter = part_waiter_if_ready();
  }
  if (waiter) waiter->set();
  return length;
}

boost::asio::awaitable<Transfer::Part> Transfer::next_part() {
  std::shared_ptr<OneShot> waiter;
  {
    std::lock_guard lock(part_mutex_);
    if (!part_ready()) part_waiter_ = waiter = std::make_shared<OneShot>(executor_);
  }
  if (waiter) co_await waiter->wait();
  std::lock_guard lock(part_mutex_);
  co_return Part{std::exchange(part_, {}), std::exchange(part_paused_, false)};
}

void Transfer::finish(CURLcode result) {
  result_ = result;
  // The body of a transfer that failed is never read: its room goes back to the budget now.
  if (result != CURLE_OK) body_.clear();
  if (refused_ != BodyBuffer::Append::taken) {
    error_text_ = body_.refusal_text(refused_);
  } else if (result != CURLE_OK) {
    // curl leaves its buffer empty for some failures (a socket it could not open, among
    // them); its text for the code is then the reason.
    error_text_ = error_buffer_[0] ? std::string(error_buffer_) : curl_easy_strerror(result);
  } else if (!head_complete_ && !switched_protocols_) {
    // curl takes a connection closed inside the head for a complete reply without a body.
    error_text_ = "the connection closed before the end of the response head";
  }
  // A transfer that ended before a complete head wakes the head's waiter too.
  head_.set();
  done_.set();
  std::shared_ptr<OneShot> waiter;
  {
    std::lock_guard lock(part_mutex_);
    ended_ = true;
    waiter = part_waiter_if_ready();
  }
  if (waiter) waiter->set();
}

}  // namespace kestrolune::http::detail
