#include "asset_protocol.hpp"

#include "kestrolune/common/media_type.hpp"
#include "kestrolune/common/regular_file.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace kestrolune::shell {
namespace {

bool parse_number(std::string_view text, std::uint64_t& out) {
  if (text.empty()) return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

SchemeResponse plain(int status, std::string reason, std::string body) {
  SchemeResponse res;
  res.status = status;
  res.reason = std::move(reason);
  res.content_type = "text/plain; charset=utf-8";
  res.body = std::make_shared<const std::string>(std::move(body));
  res.headers.emplace_back("Access-Control-Allow-Origin", "*");
  return res;
}

// The bytes of one open file from `first` on, `length` of them at most.
class FileSliceReader final : public BodyReader {
 public:
  FileSliceReader(common::RegularFile file, std::uint64_t first, std::uint64_t length)
      : file_(std::move(file)), next_(first), left_(length) {}

  std::size_t read(char* into, std::size_t size) override {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, left_));
    if (wanted == 0) return 0;
    ssize_t got = 0;
    do got = ::pread(file_.fd(), into, wanted, static_cast<off_t>(next_));
    while (got < 0 && errno == EINTR);
    if (got < 0) throw std::runtime_error(std::string("cannot read the file: ") + std::strerror(errno));
    // The file shrank after its size was sent: the page must not take the short body as whole.
    if (got == 0) throw std::runtime_error("the file ended early");
    next_ += static_cast<std::uint64_t>(got);
    left_ -= static_cast<std::uint64_t>(got);
    return static_cast<std::size_t>(got);
  }

 private:
  common::RegularFile file_;
  std::uint64_t next_;
  std::uint64_t left_;
};

}  // namespace

std::optional<ByteRange> parse_range(const std::string& header, std::uint64_t size) {
  std::string_view h(header);
  while (!h.empty() && h.front() == ' ') h.remove_prefix(1);
  if (h.empty()) return std::nullopt;
  if (h.rfind("bytes=", 0) != 0) return std::nullopt;
  h.remove_prefix(6);
  if (h.find(',') != std::string_view::npos) return std::nullopt;  // several ranges: the whole file
  const auto dash = h.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto first_text = h.substr(0, dash);
  const auto last_text = h.substr(dash + 1);
  std::uint64_t first = 0, last = 0;
  if (first_text.empty()) {  // suffix: the last N bytes
    if (!parse_number(last_text, last)) return std::nullopt;
    if (last == 0 || size == 0) throw std::out_of_range("unsatisfiable range");
    return ByteRange{size - std::min(last, size), size - 1};
  }
  if (!parse_number(first_text, first)) return std::nullopt;
  if (last_text.empty()) {
    last = size == 0 ? 0 : size - 1;
  } else if (!parse_number(last_text, last) || last < first) {
    return std::nullopt;
  }
  if (first >= size) throw std::out_of_range("unsatisfiable range");
  return ByteRange{first, std::min(last, size - 1)};
}

SchemeResponse serve_local_file(const SchemeRequest& request) {
  // asset://localhost/<the path encoded as one URI component>
  std::string path = request.path;
  if (!path.empty() && path[0] == '/') path.erase(0, 1);
  const std::filesystem::path file(path);
  if (path.empty() || !file.is_absolute()) return plain(404, "Not Found", "not found");
  // Only regular files: this runs on the window's thread, which a FIFO's open would hold.
  auto opened = common::RegularFile::open(path);
  if (opened.refusal() == common::FileRefusal::unreadable) return plain(403, "Forbidden", "cannot read");
  if (!opened) return plain(404, "Not Found", "not found");
  const auto size = opened.size();

  std::optional<ByteRange> range;
  auto header = request.headers.find("range");
  try {
    if (header != request.headers.end()) range = parse_range(header->second, size);
  } catch (const std::out_of_range&) {
    auto res = plain(416, "Range Not Satisfiable", "");
    res.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
    return res;
  }

  const std::uint64_t first = range ? range->first : 0;
  const std::uint64_t length = range ? range->last - range->first + 1 : size;
  SchemeResponse res;
  res.content_type = std::string(common::media_type_of(file));
  res.headers.emplace_back("Accept-Ranges", "bytes");
  res.headers.emplace_back("Content-Length", std::to_string(length));
  // The page's origin differs from the asset protocol's: let it read the range headers.
  res.headers.emplace_back("Access-Control-Allow-Origin", "*");
  res.headers.emplace_back("Access-Control-Expose-Headers", "Content-Range, Accept-Ranges, Content-Length");
  if (range) {
    res.status = 206;
    res.reason = "Partial Content";
    res.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                  std::to_string(first + length - 1) + "/" + std::to_string(size));
  }
  // Read as the page consumes it: a film or a long recording is never held whole.
  res.body_reader = std::make_shared<FileSliceReader>(std::move(opened), first, length);
  res.body_length = length;
  return res;
}

}  // namespace kestrolune::shell
