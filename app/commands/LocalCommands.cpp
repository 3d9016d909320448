#include "LocalCommands.h"

#include <QString>
#include <algorithm>

#include "CodePage.h"
#include "CustomCommands.h"
#include "Text.h"
#include "platform/open/Opener.h"

namespace {

constexpr char16_t kPunctuation[] = {u',', u'.', u'?', u'!', u'，', u'。', u'？', u'！'};
constexpr char16_t kNewDocument[] = u"新建文档";

std::u16string FromUtf8(const std::string &text) {
    return Utf8ToWide(text);
}

// Lower or upper case of the whole word, as the desktop's case mapping gives it (letters of every
// script that has case, not only ASCII).
std::u16string Lower(const std::u16string &word) {
    return QString::fromStdU16String(word).toLower().toStdU16String();
}
std::u16string Upper(const std::u16string &word) {
    return QString::fromStdU16String(word).toUpper().toStdU16String();
}

}  // namespace

std::optional<char16_t> FindPunctuation(std::u16string_view text) {
    for (char16_t mark : kPunctuation) {
        if (text.find(mark) != std::u16string_view::npos)
            return mark;
    }
    return std::nullopt;
}

bool MatchLocalCommand(const std::string &text) {
    // Recognisers that write words apart end a text with a blank, so that the next one follows
    // it as typed; the blank is no part of what was said.
    std::u16string said = AnsiToWide(appbase::Trim(text));
    while (std::optional<char16_t> mark = FindPunctuation(said))
        said.erase(std::remove(said.begin(), said.end(), *mark), said.end());
    for (const CustomCommand &command : g_customCommands) {
        const std::u16string word = FromUtf8(command.word);
        if (said != word && said != Lower(word) && said != Upper(word))
            continue;
        for (const CommandTarget &target : command.targets)
            OpenAddress(target.content);
        return true;
    }
    if (said == kNewDocument) {
        TheOpener()->StartWordProcessor();
        return true;
    }
    return false;
}
