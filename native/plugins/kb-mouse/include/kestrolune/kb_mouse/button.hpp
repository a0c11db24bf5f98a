#pragma once
// The wire vocabulary of mouse buttons: "Left", "Right", "Middle", or {"Unknown": n}
// with n an unsigned 8-bit number naming extra (X) button n.
#include <boost/json/fwd.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <variant>

namespace kestrolune::kb_mouse {

enum class StandardButton : std::uint8_t { Left, Right, Middle };

struct ExtraButton {
  std::uint8_t number;
  bool operator==(const ExtraButton&) const = default;
};

class Button {
 public:
  Button(StandardButton b) : value_(b) {}  // NOLINT: implicit by design
  Button(ExtraButton b) : value_(b) {}     // NOLINT
  const StandardButton* standard() const { return std::get_if<StandardButton>(&value_); }
  const ExtraButton* extra() const { return std::get_if<ExtraButton>(&value_); }
  bool operator==(const Button&) const = default;

 private:
  std::variant<StandardButton, ExtraButton> value_;
};

void tag_invoke(const boost::json::value_from_tag&, boost::json::value& out, const Button& button);
Button tag_invoke(const boost::json::value_to_tag<Button>&, const boost::json::value& in);

}  // namespace kestrolune::kb_mouse
