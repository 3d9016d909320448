// Recognition through the kit's public interface (vra_hwr.h) with the local plug-in, as any
// application would use it. Sessions are kept open between requests, one per recogniser and
// resource prefix at a time, and lent to one request at a time. The kit holds at most five
// sessions at once once a local capability is in use, so at most five recognitions run at once;
// other requests wait for a session.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "CloudTask.h"

namespace cloudd {

struct Candidate {
    std::string text;
    std::vector<uint16_t> values;
};

class KitRecogniser {
  public:
    // The kit's own limit on open sessions while a local capability is in use.
    static constexpr int kMaxSessions = 5;

    // Initialises the system library (usage history off, then `sysItems`) and the kit with the
    // data path; 0 or the failing call's code, with *error saying which.
    static int StartKit(const std::string &dataPath, const std::string &sysItems,
                        std::string *error);
    static void StopKit();

    explicit KitRecogniser(int sessions = kMaxSessions);
    // Stops every session.
    ~KitRecogniser();
    KitRecogniser(const KitRecogniser &) = delete;
    KitRecogniser &operator=(const KitRecogniser &) = delete;

    // The kit's code: 0 with the candidates, best first; the code of the session start or the
    // recognition otherwise.
    int Recognise(const CloudTask &task, const std::string &ink, std::vector<Candidate> *out);

  private:
    struct Idle {
        std::string key;  // local capability key + '\n' + resource prefix
        uint32_t id;
    };

    int Borrow(const CloudTask &task, uint32_t *id);
    void Return(const std::string &key, uint32_t id, bool keep);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Idle> idle_;  // oldest first
    int open_ = 0;            // sessions started or starting
    int limit_;
};

}  // namespace cloudd
