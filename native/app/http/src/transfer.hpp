#pragma once
// One HTTP exchange with one server (one hop of a redirect chain), on a connection of its
// own. The transfer loop's thread runs its callbacks; coroutines await its head and its end.
#include "kestrolune/http/request_rules.hpp"
#include "one_shot.hpp"

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrolune::http::detail {

struct HopRequest {
  std::string method;
  std::string url;
  HeaderList headers;                                     // as sent, already checked
  std::shared_ptr<const std::vector<std::uint8_t>> body;  // null: no body
  std::optional<std::uint32_t> connect_timeout_ms;
  std::string ca_pem;  // extra trusted certificates (tests); empty: the system's
};

// Body bytes taken in before "fetch_read_body" asks for them; past this the transfer pauses.
inline constexpr std::size_t kPrefetchBytes = 64 * 1024;
// The largest body "fetch_read_body" answers; a longer one fails the read.
inline constexpr std::size_t kMaxBodyBytes = 256 * 1024 * 1024;

class Transfer {
 public:
  Transfer(HopRequest request, const boost::asio::any_io_executor& executor);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  CURL* easy() const { return easy_; }

  // Set when the final response's head has arrived, or when the transfer ended first.
  boost::asio::awaitable<void> wait_head() { return head_.wait(); }
  boost::asio::awaitable<void> wait_done() { return done_.wait(); }
  bool has_head() const { return head_complete_; }

  // Valid once wait_head returned with has_head().
  std::uint16_t status() const { return status_; }
  const HeaderList& headers() const { return headers_; }

  // Set when the server answered 101 and switched the connection to another protocol; the
  // transfer then ends without a head.
  bool switched_protocols() const { return switched_protocols_; }

  // Valid once wait_done returned.
  bool failed() const { return result_ != CURLE_OK; }
  // The body's transfer coding (gzip, br, ...) could not be undone.
  bool decoding_failed() const { return result_ == CURLE_BAD_CONTENT_ENCODING; }
  // Why the transfer failed or ended without a head; never empty then.
  const std::string& error_text() const { return error_text_; }
  std::vector<std::uint8_t> take_body() { return std::move(body_); }

  // The body is wanted now: the transfer loop lets it flow past the prefetch (see
  // TransferLoop::read_body).
  void want_body() { reading_ = true; }
  // Any further body bytes are refused (see TransferLoop::abort).
  void abandon() { abandoned_ = true; }

  // Called on the loop's thread when curl has finished with the transfer.
  void finish(CURLcode result);

 private:
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  bool header_line(std::string_view line);  // false: end the transfer
  void reserve_for_body();

  HopRequest request_;
  CURL* easy_ = nullptr;
  curl_slist* header_list_ = nullptr;
  char error_buffer_[CURL_ERROR_SIZE] = {};

  // Written on the loop's thread, read after the matching OneShot was seen set.
  std::uint16_t status_ = 0;
  HeaderList headers_;
  bool head_complete_ = false;
  bool switched_protocols_ = false;
  std::vector<std::uint8_t> body_;
  CURLcode result_ = CURLE_OK;
  std::string error_text_;

  bool reserved_ = false;   // the loop's thread only
  bool too_large_ = false;  // the loop's thread only
  std::atomic<bool> reading_{false};
  std::atomic<bool> abandoned_{false};
  OneShot head_;
  OneShot done_;
};

}  // namespace kestrolune::http::detail
