// The custom-command file reader on arbitrary bytes: it never fails, and what it read that the
// file can hold is written and read back the same, but for the order of each command's targets,
// which every read reverses.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "commands/CustomCommands.h"

namespace {

bool Same(const std::vector<CustomCommand> &a, const std::vector<CustomCommand> &b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].word != b[i].word || a[i].targets.size() != b[i].targets.size())
            return false;
        for (size_t j = 0; j < a[i].targets.size(); ++j) {
            const CommandTarget &x = a[i].targets[j];
            const CommandTarget &y = b[i].targets[j];
            if (x.kind != y.kind || x.kindName != y.kindName || x.content != y.content)
                return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const std::vector<CustomCommand> list = ParseCommandFile(bytes);
    for (const CustomCommand &command : list)
        for (const CommandTarget &target : command.targets)
            if (target.kind < -1 || target.kind > 9)
                __builtin_trap();
    const std::optional<std::string> written = FormatCommandFile(list);
    if (!written)
        return 0;  // something the file cannot hold (a character outside code page 936, ...)
    std::vector<CustomCommand> again = ParseCommandFile(*written);
    for (CustomCommand &command : again)
        std::reverse(command.targets.begin(), command.targets.end());
    if (!Same(list, again))
        __builtin_trap();
    return 0;
}
