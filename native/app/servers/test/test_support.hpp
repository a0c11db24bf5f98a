#pragma once
// Helpers of the server tests: a runtime, pulling items with a time limit, free ports,
// and curl as the HTTP client.
#include "kestrolune/servers/item_stream.hpp"

#include <boost/asio/thread_pool.hpp>
#include <boost/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrolune::servers::test {

namespace asio = boost::asio;
using namespace std::chrono_literals;

// Pulls items one at a time; a pull that timed out stays pending for the next call.
class Puller {
 public:
  explicit Puller(std::shared_ptr<ItemStream> stream) : stream_(std::move(stream)) {}
  enum class Status { item, ended, timeout };
  struct Result {
    Status status;
    boost::json::value value;
  };
  Result next(std::chrono::milliseconds limit = 5s);
  // The next item, failing the test (and returning null) unless one arrives in time.
  boost::json::value item(std::chrono::milliseconds limit = 5s);
  ItemStream& stream() { return *stream_; }

 private:
  std::shared_ptr<ItemStream> stream_;
  std::optional<std::future<std::optional<boost::json::value>>> pending_;
};

// A port that was free a moment ago, outside the range the system hands out by itself.
std::uint16_t free_port();
// True when something accepts TCP connections on 127.0.0.1 and the port.
bool is_listening(std::uint16_t port);
// Polls until the condition holds, at most limit.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s);

struct ProcessResult {
  int exit_code = -1;
  std::string out;
};
// Runs argv (no shell) with extra environment entries, capturing standard output.
ProcessResult run_process(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

struct HttpResult {
  int status = 0;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
};
// curl -i with the given extra arguments against http://127.0.0.1:port + path.
HttpResult curl(std::uint16_t port, const std::string& path, const std::vector<std::string>& args = {});

}  // namespace kestrolune::servers::test
