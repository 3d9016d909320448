/*
 * Converts UTF-8 text to simplified characters through a single OpenCC handle, opened on first use
 * with the t2s table. ASCII-only text never reaches it, and if the table fails to open, every text
 * comes back unchanged.
 */
#include "Simplifier.h"

#include <opencc/opencc.h>

#include <cstdio>
#include <mutex>

namespace msc {

namespace {

constexpr const char *kTable = "t2s.json";

class Converter {
  public:
    Converter() {
        m_od = opencc_open(kTable);
        // opencc_open returns (opencc_t)-1 on failure; it is stored as null so that Convert passes
        // text through.
        if (m_od == reinterpret_cast<opencc_t>(-1)) {
            m_od = nullptr;
            std::fprintf(stderr, "msc: OpenCC cannot open %s: %s; Chinese text stays as heard\n",
                         kTable, opencc_error());
        }
    }
    // Lives as long as the process: its tables are loaded once.
    std::string Convert(const std::string &text) {
        if (!m_od)
            return text;
        // One handle serves every thread, so calls on it are serialised.
        std::lock_guard lock(m_mutex);
        char *out = opencc_convert_utf8(m_od, text.data(), text.size());
        if (!out)
            return text;
        std::string result(out);
        opencc_convert_utf8_free(out);
        return result;
    }

  private:
    opencc_t m_od = nullptr;
    std::mutex m_mutex;
};

bool HasNonAscii(const std::string &text) {
    for (unsigned char c : text)
        if (c >= 0x80)
            return true;
    return false;
}

}  // namespace

std::string ToSimplified(const std::string &text) {
    if (!HasNonAscii(text))
        return text;
    // Built on the first call with non-ASCII text; C++ guarantees a function-local static is
    // constructed only once, even across threads.
    static Converter converter;
    return converter.Convert(text);
}

}  // namespace msc
