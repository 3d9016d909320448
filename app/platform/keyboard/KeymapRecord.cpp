#include "KeymapRecord.h"

#include <algorithm>
#include <map>
#include <random>
#include <utility>

namespace {

constexpr char kRecordName[] = "_QV_TYPING_KEYS";
// Items of one binding: owner window, owner mark, keycode, plain keysym, shifted keysym.
constexpr size_t kItemsPerBinding = 5;
// Far more than any record holds (at most two bindings for each of 248 keycodes and owner).
constexpr long kMostItems = 1 << 16;

// The items of a 32-bit property of our type; none when it is missing or of another kind.
std::vector<unsigned long> ReadItems(Display *display, Window window, Atom atom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(display, window, atom, 0, kMostItems, False, atom, &type, &format,
                           &count, &after, &data) == Success &&
        data && type == atom && format == 32) {
        // Xlib hands 32-bit items out as longs.
        const auto *longs = reinterpret_cast<const unsigned long *>(data);
        items.assign(longs, longs + count);
    }
    if (data)
        XFree(data);
    return items;
}

void WriteItems(Display *display, Window window, Atom atom,
                const std::vector<unsigned long> &items) {
    if (items.empty()) {
        XDeleteProperty(display, window, atom);
        return;
    }
    XChangeProperty(display, window, atom, atom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(items.data()),
                    static_cast<int>(items.size()));
}

// Whether a keycode's levels still hold `binding`. The server may drop repeated levels when it
// stores a mapping, so a level is the binding's when it holds what the binding put there or
// nothing; the first level always keeps the plain character.
bool Carries(const KeySym *levels, int count, const KeyBinding &binding) {
    if (count < 1 || levels[0] != binding.plain)
        return false;
    for (int j = 0; j < count; ++j)
        if (levels[j] != NoSymbol && levels[j] != (j % 2 ? binding.shifted : binding.plain))
            return false;
    return true;
}

}  // namespace

KeymapRecord::KeymapRecord(Display *display, Window owner)
    : m_display(display), m_owner(owner), m_atom(XInternAtom(display, kRecordName, False)) {
    // A 32-bit mark, never 0, that a window id used again by another client will not carry.
    std::random_device random;
    m_mark = (static_cast<unsigned long>(random()) & 0xFFFFFFFFul) | 1;
    WriteItems(m_display, m_owner, m_atom, {m_mark});
}

std::vector<KeyCode> KeymapRecord::RecoverAbandoned() {
    const Window root = DefaultRootWindow(m_display);
    // Nobody changes the record or the keymap between our look and our change.
    XGrabServer(m_display);
    const std::vector<unsigned long> items = ReadItems(m_display, root, m_atom);

    std::vector<Window> windows;
    Window rootReturn, parent, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(m_display, root, &rootReturn, &parent, &children, &count) && children)
        windows.assign(children, children + count);
    if (children)
        XFree(children);
    std::map<std::pair<unsigned long, unsigned long>, bool> owners;  // (window, mark) -> alive
    auto alive = [&](unsigned long window, unsigned long mark) {
        auto [it, added] = owners.try_emplace({window, mark}, false);
        if (added)
            it->second = std::find(windows.begin(), windows.end(), window) != windows.end() &&
                         ReadItems(m_display, window, m_atom) == std::vector<unsigned long>{mark};
        return it->second;
    };

    std::vector<unsigned long> kept;
    std::vector<KeyBinding> abandoned;
    std::vector<KeyCode> live;  // keycodes that running back-ends have recorded
    for (size_t i = 0; i + kItemsPerBinding <= items.size(); i += kItemsPerBinding) {
        const unsigned long code = items[i + 2];
        if (code > 255)
            continue;  // not a keycode: an item nobody can have written
        if (alive(items[i], items[i + 1])) {
            kept.insert(kept.end(), items.begin() + i, items.begin() + i + kItemsPerBinding);
            live.push_back(static_cast<KeyCode>(code));
        } else {
            abandoned.push_back({static_cast<KeyCode>(code), items[i + 3], items[i + 4]});
        }
    }

    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(m_display, &minCode, &maxCode);
    std::vector<KeyCode> emptied;
    for (const KeyBinding &binding : abandoned) {
        auto listed = [&](const std::vector<KeyCode> &codes) {
            return std::find(codes.begin(), codes.end(), binding.code) != codes.end();
        };
        if (binding.code < minCode || binding.code > maxCode || listed(emptied) || listed(live))
            continue;
        int per = 0;
        KeySym *levels = XGetKeyboardMapping(m_display, binding.code, 1, &per);
        if (!levels)
            continue;
        if (Carries(levels, per, binding)) {
            std::vector<KeySym> none(static_cast<size_t>(per), NoSymbol);
            XChangeKeyboardMapping(m_display, binding.code, per, none.data(), 1);
            emptied.push_back(binding.code);
        }
        XFree(levels);
    }
    if (kept != items)
        WriteItems(m_display, root, m_atom, kept);
    XUngrabServer(m_display);
    XSync(m_display, False);
    return emptied;
}

void KeymapRecord::Write(const std::vector<KeyBinding> &bindings) {
    if (bindings == m_written)
        return;
    const Window root = DefaultRootWindow(m_display);
    XGrabServer(m_display);  // other typing back-ends write the same record
    std::vector<unsigned long> items = ReadItems(m_display, root, m_atom), others;
    for (size_t i = 0; i + kItemsPerBinding <= items.size(); i += kItemsPerBinding)
        if (items[i] != m_owner || items[i + 1] != m_mark)
            others.insert(others.end(), items.begin() + i, items.begin() + i + kItemsPerBinding);
    for (const KeyBinding &b : bindings)
        others.insert(others.end(), {m_owner, m_mark, b.code, b.plain, b.shifted});
    WriteItems(m_display, root, m_atom, others);
    XUngrabServer(m_display);
    XFlush(m_display);  // the server stays grabbed until the ungrab is sent
    m_written = bindings;
}
