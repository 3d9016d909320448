#include "CustomCommands.h"

#include <fcntl.h>
#include <unistd.h>

#include "CodePage.h"
#include "ReplaceFile.h"
#include "platform/files/ProgramDirectory.h"

const char *const kTargetKindNames[3] = {"网址", "文件夹", "文件"};

std::vector<CustomCommand> g_customCommands;

namespace {

constexpr char kFileName[] = "default_self.grm";
constexpr char kLineEnd[] = "\r\n";
// Written for a kind outside 0-9, which the one-digit field cannot hold; it reads back as -1.
constexpr char kUnknownKind = '?';

// The whole file; created empty when missing. False when it can be neither opened nor created.
bool ReadOrCreate(const std::string &path, std::string *bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);  // a read-only folder, an existing file
    if (fd < 0)
        return false;
    char buffer[8192];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes->append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

CommandTarget MakeTarget(char kindChar, std::string content) {
    CommandTarget target;
    target.kind = kindChar >= '0' && kindChar <= '9' ? kindChar - '0' : -1;
    if (target.kind >= 0 && target.kind < 3)
        target.kindName = kTargetKindNames[target.kind];
    target.content = std::move(content);
    return target;
}

// One line (UTF-8, without its line end). The targets are taken from the end of the line
// backwards, which is the order the file's readers have always produced.
CustomCommand ParseLine(std::string_view line) {
    CustomCommand command;
    size_t comma = line.find(',');
    // A line without ',' has an empty word and no targets.
    command.word = std::string(line.substr(0, comma == std::string_view::npos ? 0 : comma));
    std::string_view rest = comma == std::string_view::npos ? line : line.substr(comma + 1);
    for (;;) {
        size_t last = rest.rfind(',');
        if (last == std::string_view::npos)
            break;
        char kindChar = last > 0 ? rest[last - 1] : kUnknownKind;
        command.targets.push_back(MakeTarget(kindChar, std::string(rest.substr(last + 1))));
        size_t bar = rest.rfind('|');
        if (bar == std::string_view::npos)
            break;
        rest = rest.substr(0, bar);
    }
    return command;
}

// Whether `text` (UTF-8) survives code page 936 unchanged and holds none of `forbidden`.
bool Storable(std::string_view text, std::string_view forbidden) {
    if (text.find_first_of(forbidden) != std::string_view::npos)
        return false;
    return WideToUtf8(AnsiToWide(Utf8ToAnsi(text))) == text;
}

}  // namespace

std::vector<CustomCommand> ParseCommandFile(std::string_view bytes) {
    std::vector<CustomCommand> list;
    // Decoded before it is split: a GBK character's second byte may be '|'.
    const std::string text = WideToUtf8(AnsiToWide(bytes));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line(text.data() + start,
                              (end == std::string::npos ? text.size() : end) - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            break;  // an empty line ends the list
        list.push_back(ParseLine(line));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return list;
}

std::optional<std::string> FormatCommandFile(const std::vector<CustomCommand> &list) {
    std::string text;
    for (const CustomCommand &command : list) {
        if (!CommandWordStorable(command.word))
            return std::nullopt;
        text += command.word;
        text += ',';
        for (size_t i = 0; i < command.targets.size(); ++i) {
            const CommandTarget &target = command.targets[i];
            if (!TargetContentStorable(target.content))
                return std::nullopt;
            if (i > 0)
                text += '|';
            text += target.kind >= 0 && target.kind <= 9 ? static_cast<char>('0' + target.kind)
                                                          : kUnknownKind;
            text += ',';
            text += target.content;
        }
        text += kLineEnd;
    }
    return Utf8ToAnsi(text);
}

bool LoadCustomCommands(const std::string &path, std::vector<CustomCommand> &list) {
    if (path.empty())
        return false;
    list.clear();
    std::string bytes;
    if (ReadOrCreate(path, &bytes))
        list = ParseCommandFile(bytes);
    return true;
}

bool SaveCustomCommands(const std::string &path, const std::vector<CustomCommand> &list) {
    if (path.empty())
        return false;
    const std::optional<std::string> bytes = FormatCommandFile(list);
    return bytes && appbase::ReplaceFile(path, *bytes) == 0;
}

std::string CustomCommandsPath() {
    return GetProgramDirectory() + kFileName;
}

bool CommandWordStorable(std::string_view word) {
    return Storable(word, std::string_view(",\r\n\0", 4));
}

bool TargetContentStorable(std::string_view content) {
    return Storable(content, std::string_view(",|\r\n\0", 5));
}
