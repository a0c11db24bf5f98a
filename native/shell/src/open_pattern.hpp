#pragma once
// Which addresses the shell hands to the system's default handler.
#include <string_view>

namespace kestrolune::shell {

// True for mailto:, tel:, http: and https: addresses followed by a word character and at
// least one more character; everything else (file:, ftp:, javascript:, ...) is refused.
bool url_may_open(std::string_view url);

}  // namespace kestrolune::shell
