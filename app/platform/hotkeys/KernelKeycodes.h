// The keycodes by which the kernel's F15 and F16 - the keys the mouse sends for its voice key -
// reach X. Standard keymaps give them other keysyms (XF86Launch6/7): the hot keys fall back to
// these keycodes when the keymap has no F15/F16, and typing never binds characters to them.
#pragma once

constexpr int kKernelF15Keycode = 193;
constexpr int kKernelF16Keycode = 194;
