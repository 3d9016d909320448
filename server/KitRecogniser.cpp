/*
 * Lends the kit's recognition sessions to concurrent requests. Recognise borrows a session keyed
 * by local capability and resource prefix, copies the ink into a 16-bit buffer, runs the kit and
 * turns its result into candidates. It then gives the session back to the idle list or stops it.
 * StartKit must succeed before any session starts, and StopKit comes after every recogniser is
 * gone. The mutex guards the idle list and the count of open sessions; the condition variable
 * wakes borrowers when a session is returned or a start fails.
 */
#include "KitRecogniser.h"

#include <algorithm>

#include "vra_hwr.h"
#include "vra_sys.h"

namespace cloudd {

// The system library is initialised first and released again when the kit fails, so a failed start
// leaves neither of them initialised.
int KitRecogniser::StartKit(const std::string &dataPath, const std::string &sysItems,
                            std::string *error) {
    // The service's recognitions are its clients' business, not the machine's usage history.
    std::string sys = "history=no,loglevel=1";
    if (!sysItems.empty())
        sys += "," + sysItems;
    int code = VRA_Init(sys.c_str());
    if (code != 0) {
        *error = std::string("system library configuration: ") + vra_get_error_info(code);
        return code;
    }
    code = vra_hwr_init(("datapath=" + dataPath).c_str());
    if (code != 0) {
        *error = std::string("kit initialisation: ") + vra_get_error_info(code);
        VRA_Release();
        return code;
    }
    return 0;
}

void KitRecogniser::StopKit() {
    // Releases in the reverse of the StartKit order.
    vra_hwr_release();
    VRA_Release();
}

// The session count is held within 1 to kMaxSessions: 0 gives 1 and 9 gives 5.
KitRecogniser::KitRecogniser(int sessions) : limit_(std::clamp(sessions, 1, kMaxSessions)) {}

KitRecogniser::~KitRecogniser() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Idle &i : idle_)
        vra_hwr_session_stop(i.id);
    idle_.clear();
}

int KitRecogniser::Borrow(const CloudTask &task, uint32_t *id) {
    const std::string key = task.localCapkey + "\n" + task.resPrefix;
    std::unique_lock<std::mutex> lock(mutex_);
    // Waits only when every place is taken and nothing is idle; any idle session, even of another
    // kind, lets the borrower go on and take over its place.
    for (;;) {
        auto mine =
            std::find_if(idle_.begin(), idle_.end(), [&](const Idle &i) { return i.key == key; });
        if (mine != idle_.end()) {
            *id = mine->id;
            idle_.erase(mine);
            return 0;
        }
        if (open_ < limit_ || !idle_.empty())
            break;
        changed_.wait(lock);
    }
    // No idle session of this kind: start one, making room by stopping the session that has
    // waited longest when every place is taken.
    uint32_t stop = 0;
    bool stopOne = false;
    // Stopping an idle session frees its place for the new one, so open_ stays unchanged here;
    // otherwise a place is reserved before unlocking, which keeps concurrent starts within the
    // limit.
    if (open_ >= limit_) {
        stop = idle_.front().id;
        idle_.erase(idle_.begin());
        stopOne = true;
    } else {
        ++open_;
    }
    // Session stop and start run outside the lock, so other borrowers and returns are not held up
    // by the kit.
    lock.unlock();
    if (stopOne)
        vra_hwr_session_stop(stop);
    std::string config = "capkey=" + task.localCapkey;
    if (!task.resPrefix.empty())
        config += ",resPrefix=" + task.resPrefix;
    const int code = vra_hwr_session_start(config.c_str(), id);
    // A failed start gives its place back and wakes the waiters.
    if (code != 0) {
        lock.lock();
        --open_;
        changed_.notify_all();
    }
    return code;
}

// A session that is not kept is stopped before the lock is taken and gives up its place; a kept
// one goes to the back of the idle list, so the front is always the longest idle.
void KitRecogniser::Return(const std::string &key, uint32_t id, bool keep) {
    if (!keep)
        vra_hwr_session_stop(id);
    std::lock_guard<std::mutex> lock(mutex_);
    if (keep)
        idle_.push_back({key, id});
    else
        --open_;
    changed_.notify_all();
}

int KitRecogniser::Recognise(const CloudTask &task, const std::string &ink,
                             std::vector<Candidate> *out) {
    out->clear();
    uint32_t id = 0;
    if (int code = Borrow(task, &id))
        return code;
    // The kit reads the writing as 16-bit values: give it an aligned copy.
    std::vector<int16_t> strokes((ink.size() + 1) / 2);
    // With the caller's 4-byte multiples, 8 bytes of ink fill 4 values; the length passed to the
    // kit is still the byte count.
    std::copy(ink.begin(), ink.end(), reinterpret_cast<char *>(strokes.data()));
    HwrRecogResult result{};
    const int code =
        vra_hwr_recog(id, strokes.data(), static_cast<uint32_t>(ink.size()),
                      task.callConfig.empty() ? nullptr : task.callConfig.c_str(), &result);
    if (code == 0) {
        // Items keep the kit's order, and missing text becomes an empty string.
        for (uint32_t i = 0; i < result.count; ++i) {
            const HwrRecogResultItem &item = result.items[i];
            Candidate c;
            c.text = item.text ? item.text : "";
            if (item.values)
                c.values.assign(item.values, item.values + item.value_count);
            out->push_back(std::move(c));
        }
    }
    // Freed whatever the code; the session is then kept on success and on argument, configuration
    // and not-supported refusals.
    vra_hwr_free_recog_result(&result);
    // A session whose recognition failed in its engine is not lent again.
    Return(task.localCapkey + "\n" + task.resPrefix, id,
           code == 0 || code == HWR_ERR_INVALID_ARG || code == HWR_ERR_CONFIG ||
               code == HWR_ERR_NOT_SUPPORTED);
    return code;
}

}  // namespace cloudd
