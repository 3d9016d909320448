// The user's own command words: a spoken word or phrase that opens one or more targets (web
// addresses, folders, files). The list lives in `g_customCommands` and in "default_self.grm" in
// the program directory, one line per command in code page 936:
//   word,KIND,CONTENT|KIND,CONTENT|...<CR><LF>
// The format has no escapes: a word cannot hold ',' and a content cannot hold ',' or '|'; neither
// can hold a line break or a character that code page 936 lacks (`CommandWordStorable`,
// `TargetContentStorable` say which input the file can hold).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One target of a command. Texts are UTF-8.
struct CommandTarget {
    std::string kindName;  // kTargetKindNames[kind]; empty for a kind the program never writes
    int kind = 0;          // 0 web address, 1 folder, 2 file
    std::string content;   // the address or path, opened as written
};

struct CustomCommand {
    std::string word;                    // as the user typed it (UTF-8)
    std::vector<CommandTarget> targets;  // opened in this order
};

// "网址", "文件夹", "文件": the names of the kinds 0, 1 and 2 (UTF-8).
extern const char *const kTargetKindNames[3];

// The program's command words, in file order; when two share a word the earlier one wins. Only
// the user-interface thread touches it.
extern std::vector<CustomCommand> g_customCommands;

// Empties `list` and fills it from the file at `path`, creating an empty file when there is none.
// Reading stops at the first empty line. A line's targets are read from its end backwards, so
// they stand in `list` in the reverse of their order in the file (and a later save writes them
// so). False only when `path` is empty; a file that cannot be read leaves `list` empty.
bool LoadCustomCommands(const std::string &path, std::vector<CustomCommand> &list);

// Writes `list` to `path` in the format above, replacing the file whole: the lines go to a new
// file that is renamed over the old one, so a crash mid-save leaves the previous commands. False
// (and the file untouched) when it cannot be written or when an entry is not storable.
bool SaveCustomCommands(const std::string &path, const std::vector<CustomCommand> &list);

// The commands of a command file's bytes, and the bytes of a list (nothing when an entry is not
// storable): what LoadCustomCommands and SaveCustomCommands read and write.
std::vector<CustomCommand> ParseCommandFile(std::string_view bytes);
std::optional<std::string> FormatCommandFile(const std::vector<CustomCommand> &list);

// The command file: GetProgramDirectory() + "default_self.grm".
std::string CustomCommandsPath();

// Whether the file can hold `word` (UTF-8) so that it reads back the same: no ',', no line break,
// nothing outside code page 936.
bool CommandWordStorable(std::string_view word);
// Whether the file can hold a target's `content` (UTF-8): as for a word, and no '|' either.
bool TargetContentStorable(std::string_view content);
