// KeymapRecord: the spare keycodes that the typing back-end has bound to characters, written in a
// property of the display's root window for as long as they are bound. A program that is killed
// (or crashes) cannot empty its keycodes again, and the next start would find none free; reading
// the record, the next typing back-end gives back the keycodes whose owner has gone and that still
// carry what the owner put there, and never a binding that someone made after it.
//
// The record is "_QV_TYPING_KEYS" on the root window: 32-bit items, five per keycode (owner
// window, owner mark, keycode, plain keysym, shifted keysym). An owner is alive while its window
// exists and carries the same "_QV_TYPING_KEYS" mark: the server destroys the windows of a
// connection that ends, and a window id used again by another client has no mark, or another.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

// One spare keycode as typing binds it: `plain` on the first level of every group, `shifted` on
// the second.
struct KeyBinding {
    KeyCode code;
    KeySym plain;
    KeySym shifted;
    bool operator==(const KeyBinding &) const = default;
};

class KeymapRecord {
  public:
    // The record of the back-end whose connection `owner` belongs to (a window it made, kept for
    // the connection's life); marks the window. Call before the window selects property events.
    KeymapRecord(Display *display, Window owner);

    // Empties every recorded keycode whose owner has gone and that still carries the owner's
    // binding, and drops the gone owners' items; returns the keycodes emptied. Run at start-up,
    // before the spare keycodes are chosen.
    std::vector<KeyCode> RecoverAbandoned();

    // Makes `bindings` the record of this back-end (replacing what it recorded before). Called
    // before a keymap change with what is bound before and after it, and after the change with
    // what is bound now, so that a kill at any moment leaves a record of every binding.
    void Write(const std::vector<KeyBinding> &bindings);
    const std::vector<KeyBinding> &Written() const { return m_written; }

  private:
    Display *m_display;
    Window m_owner;
    unsigned long m_mark;
    Atom m_atom;
    std::vector<KeyBinding> m_written;
};
