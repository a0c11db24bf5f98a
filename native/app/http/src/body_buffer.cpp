#include "body_buffer.hpp"

#include <algorithm>
#include <exception>
#include <utility>

namespace kestrolune::http::detail {
namespace {

constexpr std::size_t kFirstBlock = 16 * 1024;

}  // namespace

bool BodyBudget::take(std::size_t bytes) {
  std::size_t held = held_.load();
  do {
    if (bytes > limit_ || held > limit_ - bytes) return false;
  } while (!held_.compare_exchange_weak(held, held + bytes));
  return true;
}

bool BodyBuffer::grow_to(std::size_t capacity) {
  // The old block is still held while the bytes move to the new one.
  if (!budget_->take(capacity)) return false;
  std::vector<std::uint8_t> grown;
  try {
    grown.reserve(capacity);
  } catch (const std::exception&) {  // no memory for it, or longer than a vector may be
    budget_->give_back(capacity);
    return false;
  }
  grown.assign(bytes_.begin(), bytes_.end());
  bytes_.swap(grown);
  grown = {};
  budget_->give_back(charged_);
  charged_ = capacity;
  return true;
}

BodyBuffer::Append BodyBuffer::append(const std::uint8_t* data, std::size_t length) {
  const std::size_t needed = bytes_.size() + length;
  if (needed > max_bytes_) return Append::too_large;
  if (needed > charged_) {
    // Doubling keeps appends cheap; near the budget's end only what is needed is asked for.
    const std::size_t doubled = std::min(std::max({needed, 2 * charged_, kFirstBlock}), max_bytes_);
    if (!grow_to(doubled) && (doubled == needed || !grow_to(needed))) return Append::over_budget;
  }
  bytes_.insert(bytes_.end(), data, data + length);
  return Append::taken;
}

void BodyBuffer::reserve(std::size_t length) {
  if (length > charged_ && length <= max_bytes_) grow_to(length);
}

std::string BodyBuffer::refusal_text(Append refused) const {
  if (refused == Append::too_large) return "the body is larger than " + std::to_string(max_bytes_) + " bytes";
  return "the bodies being read at once would hold more than " + std::to_string(budget_->limit()) + " bytes";
}

std::vector<std::uint8_t> BodyBuffer::take() {
  budget_->give_back(charged_);
  charged_ = 0;
  return std::exchange(bytes_, {});
}

}  // namespace kestrolune::http::detail
