// FailureHint: what a user can do about a failure that the tips window shows. The failure texts
// themselves ("start listen failed %d", "speech recognizer init failed:%d") stay as they are in
// word.log and the log list; the tip adds a few words after those that a user can remedy.
#pragma once

#include <string>
#include <string_view>

// The words that follow `failure` in the tip (beginning with a blank), or "" when there are none.
std::u16string FailureHint(std::u16string_view failure);
