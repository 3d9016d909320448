/*
 * Sends recognised text to the speech library's semantic search and returns its JSON answer, and
 * hands each answer to a detached thread that dispatches it.
 */
#include "SemanticRequest.h"

#include <cstdio>
#include <thread>

#include "CodePage.h"
#include "SemanticDispatch.h"
#include "msc.h"

namespace {

// The semantic search's parameter text, blank before "=" and none after, as the service takes it.
constexpr char kSearchParams[] = "nlp_version =2.0";

}  // namespace

bool SendSemanticRequest(const std::string &text, std::string *answer, std::string *error) {
    answer->clear();
    // The recogniser gives GB2312 text while the search takes UTF-8, so the text is widened from
    // the ANSI code page and then re-encoded.
    const std::string request = WideToUtf8(AnsiToWide(text));
    unsigned int length = static_cast<unsigned int>(request.size());
    int code = 0;
    // After the call, length is read as the byte count of the answer.
    const char *result = MSPSearch(kSearchParams, request.c_str(), &length, &code);
    if (code != 0) {
        char message[64];
        std::snprintf(message, sizeof message, "MSPSearch failed:%d", code);
        *error = message;
        return false;
    }
    if (result)
        answer->assign(result, length);
    return true;
}

int SemanticWorker(std::string answer) {
    DispatchSemanticAnswer(answer);
    return 0;
}

void StartSemanticWorker(std::string answer) {
    // The thread gets the answer by move, so it owns its own string, and the caller returns at
    // once.
    std::thread(SemanticWorker, std::move(answer)).detach();
}
