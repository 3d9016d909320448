#include "FailureHint.h"

namespace {

struct Hint {
    const char16_t *failure;
    const char16_t *hint;
};

constexpr Hint kHints[] = {
    // 10108: the speech library has no model for the language; the README's section tells how
    // to add one.
    {u"start listen failed 10108",
     u" (no offline model for this language; see README: Languages and models)"},
    // -1 from the preparation: no capture device could be opened at all.
    {u"speech recognizer init failed:-1", u" (no microphone could be opened)"},
    // -4 from the start: the device was there, but recording could not begin.
    {u"start listen failed -4", u" (the microphone would not record)"},
};

}  // namespace

std::u16string FailureHint(std::u16string_view failure) {
    for (const Hint &h : kHints)
        if (failure == h.failure)
            return h.hint;
    return {};
}
