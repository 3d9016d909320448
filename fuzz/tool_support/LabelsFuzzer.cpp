// Label files: whatever they hold, an accepted one gives items that write back to a file that
// reads as the same items.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hwrbase/Utf.h"
#include "hwrtool/LabelSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::vector<hwrtool::LabelledItem> items;
    std::string error;
    if (!hwrtool::ParseLabels(text, "fuzz", items, error)) {
        if (error.rfind("fuzz:", 0) != 0)
            abort();
        return 0;
    }
    for (const auto &it : items) {
        if (it.file.empty() || it.file.find('\t') != std::string::npos ||
            it.file.find('\n') != std::string::npos || it.text.find('\n') != std::string::npos ||
            !hwrbase::IsValidUtf8(it.file) || !hwrbase::IsValidUtf8(it.text))
            abort();
    }
    // A text ending in CR loses it on the way back; anything else survives.
    std::vector<hwrtool::LabelledItem> back;
    if (!hwrtool::ParseLabels(hwrtool::FormatLabels(items), "again", back, error))
        abort();
    size_t k = 0;
    for (const auto &it : items) {
        if (k >= back.size() || back[k].file != it.file ||
            (back[k].text != it.text && back[k].text + '\r' != it.text))
            abort();
        ++k;
    }
    if (k != back.size())
        abort();
    return 0;
}
