// SessionResults: what a recognition session has heard and not handed out yet (its final
// results in order and the newest partial one), and the JSON piece both offline engines hand
// their dictation results out in. The session guards its SessionResults with its own mutex.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace msc {

// The lead byte of the last UTF-8 character of `s` (0 for an empty text): where a session decides
// whether a blank follows a word.
unsigned char LastUtf8Lead(const std::string &s);

// One JSON piece of a dictation result: number `sn`, `last` for the final one, and the words as
// the program types them (the blanks between them travel in the words). Progressive sessions
// (dwa = wpgs) mark the first piece "apd" and every later one "rpl", replacing the one before.
std::string DictationPieceJson(int sn, bool last, bool progressive,
                               const std::vector<std::string> &typedWords);

class SessionResults {
  public:
    void AddFinal(std::string text) { m_finals.push_back(std::move(text)); }
    // Only the newest partial result matters: it replaces one not fetched yet.
    void SetPartial(std::string text) { m_partial = std::move(text); }
    void DropPartial() { m_partial.clear(); }

    // MSC_REC_RESULT_READY while a result waits, MSC_REC_INCOMPLETE otherwise.
    int Status() const;
    // QISRGetResult: the oldest final result, else the partial one as `piece` makes it; returns
    // the status after it, MSC_REC_COMPLETE once `ended` and every final result is out.
    int Take(bool ended, std::string *text, bool *hasText,
             const std::function<std::string(const std::string &partial)> &piece);

  private:
    std::deque<std::string> m_finals;  // final results not fetched yet
    std::string m_partial;             // the newest partial result, not fetched yet
};

}  // namespace msc
