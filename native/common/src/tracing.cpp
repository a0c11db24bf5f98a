#include "kestrolune/common/tracing.hpp"

#include <utility>

namespace kestrolune::tracing {

Span::Span(std::shared_ptr<Subscriber> subscriber, std::string name, std::vector<Field> fields,
           std::optional<std::uint64_t> parent)
    : subscriber_(std::move(subscriber)) {
  if (subscriber_) id_ = subscriber_->enter(SpanData{std::move(name), std::move(fields), parent});
}

Span::Span(Span&& other) noexcept
    : subscriber_(std::move(other.subscriber_)), id_(std::exchange(other.id_, std::nullopt)) {}

Span& Span::operator=(Span&& other) noexcept {
  if (this != &other) {
    close();
    subscriber_ = std::move(other.subscriber_);
    id_ = std::exchange(other.id_, std::nullopt);
  }
  return *this;
}

Span::~Span() { close(); }

void Span::close() noexcept {
  if (subscriber_ && id_) {
    try {
      subscriber_->exit(*id_);
    } catch (...) {
      // A subscriber's failure must not end the traced work.
    }
  }
  subscriber_.reset();
  id_.reset();
}

}  // namespace kestrolune::tracing
