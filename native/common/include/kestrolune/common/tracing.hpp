#pragma once
// Named spans with a few fields, for a subscriber that wants to see what the host is doing.
// Nothing is recorded unless a subscriber is given; the program itself gives none.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrolune::tracing {

using FieldValue = std::variant<std::string, std::int64_t, bool>;

struct Field {
  std::string name;
  FieldValue value;
};

struct SpanData {
  std::string name;
  std::vector<Field> fields;
  std::optional<std::uint64_t> parent;  // the id the subscriber gave the enclosing span
};

// Called from any thread, also for spans that overlap.
class Subscriber {
 public:
  virtual ~Subscriber() = default;
  // A span begins; answers the id it is known by from then on.
  virtual std::uint64_t enter(const SpanData& span) = 0;
  virtual void exit(std::uint64_t id) = 0;
};

// A span from construction to destruction (or to being moved from).
class Span {
 public:
  Span() = default;
  Span(std::shared_ptr<Subscriber> subscriber, std::string name, std::vector<Field> fields = {},
       std::optional<std::uint64_t> parent = std::nullopt);
  Span(Span&& other) noexcept;
  Span& operator=(Span&& other) noexcept;
  Span(const Span&) = delete;
  Span& operator=(const Span&) = delete;
  ~Span();

  // Its id, to name it as a parent; nothing when no subscriber sees it.
  std::optional<std::uint64_t> id() const { return id_; }

 private:
  void close() noexcept;

  std::shared_ptr<Subscriber> subscriber_;
  std::optional<std::uint64_t> id_;
};

}  // namespace kestrolune::tracing
