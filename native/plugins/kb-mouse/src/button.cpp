#include "kestrolune/kb_mouse/button.hpp"

#include <boost/json.hpp>

#include <stdexcept>
#include <string>

namespace kestrolune::kb_mouse {

void tag_invoke(const boost::json::value_from_tag&, boost::json::value& out, const Button& button) {
  if (auto* extra = button.extra()) {
    out = boost::json::object{{"Unknown", extra->number}};
    return;
  }
  switch (*button.standard()) {
    case StandardButton::Left: out = "Left"; break;
    case StandardButton::Right: out = "Right"; break;
    case StandardButton::Middle: out = "Middle"; break;
  }
}

Button tag_invoke(const boost::json::value_to_tag<Button>&, const boost::json::value& in) {
  if (auto* text = in.if_string()) {
    if (*text == "Left") return StandardButton::Left;
    if (*text == "Right") return StandardButton::Right;
    if (*text == "Middle") return StandardButton::Middle;
    throw std::invalid_argument("unknown variant `" + std::string(*text) + "`");
  }
  if (auto* object = in.if_object(); object && object->size() == 1 && object->contains("Unknown"))
    return ExtraButton{boost::json::value_to<std::uint8_t>(object->at("Unknown"))};
  throw std::invalid_argument("expected a button name or {\"Unknown\": n}");
}

}  // namespace kestrolune::kb_mouse
