#pragma once
// One HTTP exchange with one server (one hop of a redirect chain), on a connection of its
// own. The transfer loop's thread runs its callbacks; coroutines await its head and its end.
#include "body_buffer.hpp"
#include "kestrolune/http/request_rules.hpp"
#include "one_shot.hpp"

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrolune::http::detail {

struct HopRequest {
  std::string method;
  std::string url;
  std::string origin;  // scheme, host and port: transfers to one origin share its connection limit
  HeaderList headers;  // as sent, already checked
  std::shared_ptr<const std::vector<std::uint8_t>> body;  // null: no body
  std::optional<std::uint32_t> connect_timeout_ms;
  std::string ca_pem;  // extra trusted certificates (tests); empty: the system's
};

// Body bytes taken in before "fetch_read_body" asks for them; past this the transfer pauses.
inline constexpr std::size_t kPrefetchBytes = 64 * 1024;
// The largest body "fetch_read_body" answers; a longer one fails the read.
inline constexpr std::size_t kMaxBodyBytes = 256 * 1024 * 1024;
// What whole-body reads may hold together, over every transfer; a read that would pass it fails.
inline constexpr std::size_t kBodyBudgetBytes = std::size_t{1024} * 1024 * 1024;
// Body bytes taken in, while the body is read in parts, before the page takes them; past this
// the transfer pauses, so the server is read only as fast as the page takes parts.
inline constexpr std::size_t kPartBytes = 1024 * 1024;

class Transfer {
 public:
  // The body's bytes are charged to `budget` until they are taken.
  Transfer(HopRequest request, const boost::asio::any_io_executor& executor, std::shared_ptr<BodyBudget> budget);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  CURL* easy() const { return easy_; }
  const std::string& origin() const { return request_.origin; }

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
  std::vector<std::uint8_t> take_body() { return body_.take(); }

  // The body is wanted now: the transfer loop lets it flow past the prefetch (see
  // TransferLoop::read_body).
  void want_body() { reading_ = true; }
  // Any further body bytes are refused (see TransferLoop::abort).
  void abandon() { abandoned_ = true; }
  bool abandoned() const { return abandoned_; }

  // A body is read whole or in parts, as its first reader chose; answers the way chosen.
  enum class Reading { undecided, whole, parts };
  Reading choose_reading(Reading wanted) {
    Reading chosen = Reading::undecided;
    return reading_way_.compare_exchange_strong(chosen, wanted) ? wanted : chosen;
  }

  // Reading in parts. True for the first caller only, who has the loop call begin_parts.
  bool want_parts() { return !parts_wanted_.exchange(true); }
  // Parts are taken by one reader at a time: false while another one is reading.
  bool claim_part_reader() { return !part_reader_.exchange(true); }
  void release_part_reader() { part_reader_ = false; }
  // On the loop's thread: the bytes taken in so far become the first part, and from now on
  // the body is taken in a part at a time.
  void begin_parts();
  struct Part {
    std::vector<std::uint8_t> bytes;  // empty: the body has ended (see failed())
    bool resume = false;              // the transfer paused for this part to be taken
  };
  // The bytes that arrived since the last part; waits for some while there are none and the
  // transfer goes on. For one caller at a time.
  boost::asio::awaitable<Part> next_part();

  // Called on the loop's thread when curl has finished with the transfer.
  void finish(CURLcode result);

 private:
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  bool header_line(std::string_view line);  // false: end the transfer
  void reserve_for_body();
  std::size_t take_in_part(const char* data, std::size_t length);  // the write callback in parts
  // Under part_mutex_. The bytes taken in before begin_parts are the first part, so a body
  // that ended before it is not over before they are moved in.
  bool part_ready() const { return in_parts_ && (!part_.empty() || ended_); }
  std::shared_ptr<OneShot> part_waiter_if_ready();

  HopRequest request_;
  CURL* easy_ = nullptr;
  curl_slist* header_list_ = nullptr;
  char error_buffer_[CURL_ERROR_SIZE] = {};

  // Written on the loop's thread, read after the matching OneShot was seen set.
  std::uint16_t status_ = 0;
  HeaderList headers_;
  bool head_complete_ = false;
  bool switched_protocols_ = false;
  std::shared_ptr<BodyBudget> budget_;
  BodyBuffer body_;
  CURLcode result_ = CURLE_OK;
  std::string error_text_;

  bool reserved_ = false;                                   // the loop's thread only
  BodyBuffer::Append refused_ = BodyBuffer::Append::taken;  // why the body failed; the loop's thread only
  std::atomic<bool> reading_{false};
  std::atomic<bool> abandoned_{false};
  OneShot head_;
  OneShot done_;

  boost::asio::any_io_executor executor_;
  std::atomic<Reading> reading_way_{Reading::undecided};
  std::atomic<bool> parts_wanted_{false};
  std::atomic<bool> part_reader_{false};
  std::atomic<bool> in_parts_{false};  // set by begin_parts
  std::mutex part_mutex_;
  std::vector<std::uint8_t> part_;        // guarded by part_mutex_
  bool part_paused_ = false;              // guarded by part_mutex_
  bool ended_ = false;                    // guarded by part_mutex_
  std::shared_ptr<OneShot> part_waiter_;  // guarded by part_mutex_
};

}  // namespace kestrolune::http::detail
