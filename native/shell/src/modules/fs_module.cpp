#include "../app_core.hpp"
#include "../atomic_file.hpp"
#include "builtin_modules.hpp"
#include "kestrolune/common/utf8.hpp"

#include <boost/asio/post.hpp>

namespace kestrolune::shell {
namespace json = boost::json;
namespace {

std::filesystem::path checked_path(const Invoke& call) {
  const auto text = call.arg<std::string>("path");
  // The system would read the path only up to the NUL: "a.json\0.bak" would be a.json.
  if (text.find('\0') != std::string::npos) throw ArgumentError(call.command(), "path", "holds a NUL character");
  std::filesystem::path path(text);
  // A relative path would depend on the working folder, which the page cannot know.
  if (!path.is_absolute()) throw ArgumentError(call.command(), "path", "is not an absolute path");
  return path;
}

// File work runs on the shell's runtime, never on the main thread.
void on_runtime(AppCore* core, Invoke invoke, std::function<void(Invoke&)> body) {
  boost::asio::post(core->executor(), [call = std::make_shared<Invoke>(std::move(invoke)), body = std::move(body)] {
    run_command(*call, body);
  });
}

}  // namespace

void install_fs_module(AppCore& core) {
  AppCore* c = &core;
  core.add_module_operation("Fs", "readTextFile", [c](Invoke invoke) {
    on_runtime(c, std::move(invoke), [](Invoke& call) {
      const auto path = checked_path(call);
      auto text = read_file(path);
      if (!common::is_valid_utf8(text)) throw std::runtime_error("file " + path.string() + " is not valid UTF-8 text");
      call.resolve(json::value(text));
    });
  });
  core.add_module_operation("Fs", "writeFile", [c](Invoke invoke) {
    on_runtime(c, std::move(invoke), [](Invoke& call) {
      const auto path = checked_path(call);
      const auto bytes = call.arg<std::vector<std::uint8_t>>("contents");
      write_file_atomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      call.resolve(nullptr);
    });
  });
}

}  // namespace kestrolune::shell
