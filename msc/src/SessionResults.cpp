/*
 * Keeps a session's results that have not been fetched yet and builds the JSON pieces they are
 * handed out in. Final results queue in arrival order and are fetched oldest first. The single
 * partial result is overwritten by each newer one, and Take turns it into text through the
 * caller's piece function only when no final result waits. Take is the only method that removes
 * results, and it also decides the returned status.
 */
#include "SessionResults.h"

#include <json/json.h>

#include "msc.h"

namespace msc {

unsigned char LastUtf8Lead(const std::string &s) {
    size_t i = s.size();
    // Steps back over UTF-8 continuation bytes (10xxxxxx): for "é" (C3 A9) it stops at C3. A text
    // made only of continuation bytes also yields 0, like an empty one.
    while (i > 0 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80)
        --i;
    return i > 0 ? static_cast<unsigned char>(s[i - 1]) : 0;
}

std::string DictationPieceJson(int sn, bool last, bool progressive,
                               const std::vector<std::string> &typedWords) {
    Json::Value root(Json::objectValue);
    root["sn"] = sn;
    root["ls"] = last;
    root["bg"] = 0;
    root["ed"] = 0;
    if (progressive) {
        root["pgs"] = sn == 1 ? "apd" : "rpl";
        // A later piece replaces the one before it, so rg names that single piece as a range: sn 3
        // gives rg [2,2].
        if (sn > 1) {
            Json::Value range(Json::arrayValue);
            range.append(sn - 1);
            range.append(sn - 1);
            root["rg"] = range;
        }
    }
    Json::Value ws(Json::arrayValue);
    for (const std::string &w : typedWords) {
        // Each typed word becomes one word entry with a single candidate scored 0.
        Json::Value candidate(Json::objectValue);
        candidate["w"] = w;
        candidate["sc"] = 0;
        Json::Value cw(Json::arrayValue);
        cw.append(candidate);
        Json::Value word(Json::objectValue);
        word["bg"] = 0;
        word["cw"] = cw;
        ws.append(word);
    }
    root["ws"] = ws;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, root);
}

int SessionResults::Status() const {
    return (!m_partial.empty() || !m_finals.empty()) ? MSC_REC_RESULT_READY : MSC_REC_INCOMPLETE;
}

int SessionResults::Take(bool ended, std::string *text, bool *hasText,
                         const std::function<std::string(const std::string &partial)> &piece) {
    *hasText = false;
    if (!m_finals.empty()) {
        *text = m_finals.front();
        m_finals.pop_front();
        *hasText = true;
    } else if (!m_partial.empty()) {
        *text = piece(m_partial);
        m_partial.clear();
        *hasText = true;
    }
    // With ended set, the answer is COMPLETE as soon as the final queue is empty after this take.
    // Two finals left give READY on the first call, then COMPLETE.
    return ended && m_finals.empty() ? MSC_REC_COMPLETE : Status();
}

}  // namespace msc
