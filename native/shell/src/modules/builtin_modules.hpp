#pragma once
// The shell's own page-side modules: "Dialog", "Fs" and "Shell" ("Event" lives in the core).
namespace kestrolune::shell {

class AppCore;
void install_dialog_module(AppCore& core);
void install_fs_module(AppCore& core);
void install_shell_module(AppCore& core);

}  // namespace kestrolune::shell
