#pragma once
// The bytes of whole bodies held in the host until their reads answer, counted against one
// budget for every transfer together: each read is bounded by its own limit, and all of them
// at once by the budget, so many endless bodies read together cannot take the host's memory.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrolune::http::detail {

class BodyBudget {
 public:
  explicit BodyBudget(std::size_t limit) : limit_(limit) {}
  BodyBudget(const BodyBudget&) = delete;
  BodyBudget& operator=(const BodyBudget&) = delete;

  // Takes `bytes` from the budget; false, taking nothing, when that would pass the limit.
  bool take(std::size_t bytes);
  void give_back(std::size_t bytes) { held_.fetch_sub(bytes); }
  std::size_t limit() const { return limit_; }
  std::size_t held() const { return held_.load(); }

 private:
  const std::size_t limit_;
  std::atomic<std::size_t> held_{0};
};

// A growing body whose allocation is charged to a budget: what it holds, and while it grows
// the old and the new block together.
class BodyBuffer {
 public:
  enum class Append { taken, too_large, over_budget };

  BodyBuffer(BodyBudget& budget, std::size_t max_bytes) : budget_(&budget), max_bytes_(max_bytes) {}
  ~BodyBuffer() { budget_->give_back(charged_); }
  BodyBuffer(const BodyBuffer&) = delete;
  BodyBuffer& operator=(const BodyBuffer&) = delete;

  // Nothing is taken unless all of it fits within max_bytes and the budget, and its block can
  // be had (a block the system refuses counts as over the budget: curl's callbacks must not throw).
  Append append(const std::uint8_t* data, std::size_t length);
  // Makes room for `length` bytes in one block when the budget allows (a hint).
  void reserve(std::size_t length);
  // The bytes, no longer charged: they are on their way to the page.
  std::vector<std::uint8_t> take();
  // Drops the bytes and gives their room back.
  void clear() { (void)take(); }

  std::size_t size() const { return bytes_.size(); }
  // Why an append was refused (too_large or over_budget), as a read's failure tells it.
  std::string refusal_text(Append refused) const;

 private:
  bool grow_to(std::size_t capacity);

  BodyBudget* budget_;
  std::size_t max_bytes_;
  std::size_t charged_ = 0;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace kestrolune::http::detail
