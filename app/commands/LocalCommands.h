// LocalCommands: the first look at a command-mode utterance - the user's own command words
// (g_customCommands) and the built-in "新建文档" - before anything is sent for understanding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The first of the marks , . ? ! ， 。 ？ ！ (in that order) that occurs in `text`, or nothing.
std::optional<char16_t> FindPunctuation(std::u16string_view text);

// Runs the command that `text` (the recogniser's GB2312 text) names: without blanks at its ends
// and with its punctuation removed, the text must equal a command word exactly, or its
// all-lower-case or all-upper-case form (the text itself is not case-converted); the first such
// command opens its targets in order. Otherwise the text "新建文档" starts the word processor. True
// when something was run.
bool MatchLocalCommand(const std::string &text);
