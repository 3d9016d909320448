// The seven exported operations: login state, the session table, the order of audio statuses,
// result lifetimes and encodings. Recognition itself is the selected engine's.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "CodePage.h"
#include "Engine.h"
#include "EngineRegistry.h"
#include "SemanticSearch.h"
#include "Text.h"
#include "msc.h"

namespace msc {

// Example: workDir "/srv/app" and "data/x" give "/srv/app/data/x". An empty path stays empty, so
// callers can still tell that an item was left out.
std::string LoginContext::ResolvePath(const std::string &path) const {
    if (path.empty() || path.front() == '/')
        return path;
    return workDir + "/" + path;
}

namespace {

// SessionBegin refuses the 65th open session of a login with MSC_ERROR_TOO_MANY_SESSIONS.
constexpr size_t kMaxSessions = 64;
constexpr size_t kMaxAppIdLength = 32;
// GetResult sleeps this long between polls of the engine, so a wait of 100 ms polls about ten
// times.
constexpr int kPollStepMs = 10;

// The table and every call in flight share the slot, so SessionEnd or Logout can drop the table
// entry while another call still holds the slot and its mutex.
struct SessionSlot {
    std::mutex mutex;  // serialises the calls on this session
    std::string id;
    std::shared_ptr<Engine> engine;
    std::unique_ptr<RecognitionSession> session;  // null once ended
    bool toGb2312 = false;
    // These two flags record which statuses AudioWrite has accepted, and they enforce the order
    // FIRST, CONTINUE..., LAST.
    bool audioStarted = false;
    bool audioEnded = false;
    // Owns the text whose pointer GetResult returned; that pointer stays valid until the next
    // GetResult on this session or until the slot is destroyed.
    std::string result;  // the last result text handed out
};

// Process-wide state of the single login. Sessions and running calls also hold the engine, so
// Logout can take it from here while they finish.
struct Library {
    std::mutex mutex;  // guards everything below
    bool loggedIn = false;
    std::string appid;
    std::shared_ptr<Engine> engine;
    std::string semanticDir;  // the login item semantic_dir, resolved; empty: the library's own
    std::map<std::string, std::shared_ptr<SessionSlot>> sessions;
    // The counter is never reset, not even by a new login, so session ids stay unique within the
    // process.
    unsigned long long sessionCounter = 0;
};

Library &TheLibrary() {
    static Library library;
    return library;
}

// Every error out-parameter is optional; a null pointer is simply skipped.
void SetError(int *out, int code) {
    if (out)
        *out = code;
}

// Example: "abc123" passes, while "", a 33-character id and "my-app" fail.
bool ValidAppId(const std::string &id) {
    if (id.empty() || id.size() > kMaxAppIdLength)
        return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

// msc.cfg: "key = value" lines, '#' comments. A missing file is no error.
bool ReadConfigFile(const std::string &path, Params *out) {
    std::ifstream in(path, std::ios::binary);
    // When the file cannot be opened, only "no such file" counts as success, with nothing read.
    // Any other failure, such as a denied permission, fails the login.
    if (!in)
        return errno == ENOENT;
    std::string text, line;
    while (std::getline(in, line)) {
        // Only lines whose first non-blank character is '#' are comments; every other non-blank
        // line becomes one newline-separated item for Params::Parse.
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        text += line;
        text += '\n';
    }
    return out->Parse(text, '\n');
}

bool IsAdmitted(const std::string &allowList, const std::string &appid) {
    // The list is split on whitespace and must contain appid as a whole word. For example, "app1
    // app2" admits "app2" but not "app".
    std::istringstream words(allowList);
    std::string word;
    while (words >> word)
        if (word == appid)
            return true;
    return false;
}

// Checks the items of a session's parameter text that the library itself handles.
int CheckSessionParams(const Params &params, bool *toGb2312) {
    // The name is compared in lowercase, so "GBK" works too. A missing item means utf-8. The
    // gb2312 family turns on conversion of the results, and any other name rejects the session.
    const std::string encoding = appbase::ToLowerAscii(params.Get("result_encoding", "utf-8"));
    if (encoding == "gb2312" || encoding == "gbk" || encoding == "cp936")
        *toGb2312 = true;
    else if (encoding == "utf-8" || encoding == "utf8")
        *toGb2312 = false;
    else
        return MSC_ERROR_INVALID_PARAMS;
    std::string type = params.Get("result_type", "plain");
    if (type != "plain" && type != "json")
        return MSC_ERROR_INVALID_PARAMS;
    // GetInt falls back to 16000 when the item is missing or is not a whole number. So
    // "sample_rate=abc" passes as 16000, while "44100" is rejected.
    long rate = params.GetInt("sample_rate", 16000);
    if (rate != 16000 && rate != 8000)
        return MSC_ERROR_INVALID_PARAMS;
    return 0;
}

// Returns a shared copy, so the slot outlives the table lock even if SessionEnd removes the entry
// right after.
std::shared_ptr<SessionSlot> FindSession(const char *id) {
    if (!id)
        return nullptr;
    Library &lib = TheLibrary();
    std::lock_guard<std::mutex> lock(lib.mutex);
    auto it = lib.sessions.find(id);
    return it == lib.sessions.end() ? nullptr : it->second;
}

// Items merge in the order login text, MSC_PARAMS, then msc.cfg. AddMissing keeps the earlier
// value, so the login text overrides the environment, which overrides the file. The whole login,
// engine factory included, runs under the library lock. A second login therefore waits, then gets
// MSC_ERROR_ALREADY_LOGGED_IN.
int Login(const char *text) {
    Params given;
    if (!given.Parse(text ? text : ""))
        return MSC_ERROR_INVALID_PARAMS;

    Library &lib = TheLibrary();
    std::lock_guard<std::mutex> lock(lib.mutex);
    if (lib.loggedIn)
        return MSC_ERROR_ALREADY_LOGGED_IN;

    LoginContext login;
    login.params = given;
    if (const char *env = std::getenv("MSC_PARAMS")) {
        Params fromEnv;
        if (!fromEnv.Parse(env))
            return MSC_ERROR_INVALID_PARAMS;
        login.params.AddMissing(fromEnv);
    }
    // work_dir can come only from the login text or MSC_PARAMS, because msc.cfg is read from
    // inside it. realpath makes the path absolute and fails when the folder does not exist.
    std::string workDir = login.params.Get("work_dir", ".");
    if (workDir.empty())
        workDir = ".";
    char resolved[PATH_MAX];
    if (!realpath(workDir.c_str(), resolved))
        return MSC_ERROR_INVALID_WORK_DIR;
    login.workDir = resolved;
    Params fromFile;
    if (!ReadConfigFile(login.workDir + "/msc.cfg", &fromFile))
        return MSC_ERROR_INVALID_PARAMS;
    login.params.AddMissing(fromFile);

    login.appid = login.params.Get("appid");
    if (!ValidAppId(login.appid))
        return MSC_ERROR_INVALID_APPID;
    if (login.params.Has("appid_allow") &&
        !IsAdmitted(login.params.Get("appid_allow"), login.appid))
        return MSC_ERROR_INVALID_APPID;

    // An empty or missing "engine" item selects the first registry entry.
    const EngineEntry *entry = FindEngine(login.params.Get("engine"));
    if (!entry)
        return MSC_ERROR_UNKNOWN_ENGINE;
    std::unique_ptr<Engine> engine;
    int rc = entry->create(login, &engine);
    if (rc != 0)
        return rc;
    // A factory that returns 0 without creating an engine still fails the login.
    if (!engine)
        return MSC_ERROR_ENGINE_SETUP;

    // The library changes state only here, after every check, so a failed login leaves it logged
    // out with nothing kept.
    lib.engine = std::move(engine);
    lib.semanticDir = login.params.Has("semantic_dir")
                          ? login.ResolvePath(login.params.Get("semantic_dir"))
                          : std::string();
    lib.appid = login.appid;
    lib.loggedIn = true;
    return 0;
}

// Sessions and engine are taken out under the library lock, then each session is ended under its
// own lock, with the hint "logout". A call still running on a session therefore finishes first,
// without holding the library lock. Slots still held by calls keep the engine object alive after
// engine->Logout.
int Logout() {
    Library &lib = TheLibrary();
    std::map<std::string, std::shared_ptr<SessionSlot>> open;
    std::shared_ptr<Engine> engine;
    {
        std::lock_guard<std::mutex> lock(lib.mutex);
        if (!lib.loggedIn)
            return MSC_ERROR_NOT_LOGGED_IN;
        lib.loggedIn = false;
        open.swap(lib.sessions);
        engine = std::move(lib.engine);
    }
    for (auto &[id, slot] : open) {
        std::lock_guard<std::mutex> lock(slot->mutex);
        if (slot->session)
            slot->session->End("logout");
        slot->session.reset();
    }
    engine->Logout();
    return 0;
}

// BeginSession runs with no lock held, so a slow engine does not block other calls. The login is
// then checked again before the session enters the table.
const char *SessionBegin(const char *text, int *errorCode) {
    Params params;
    if (!params.Parse(text ? text : "")) {
        SetError(errorCode, MSC_ERROR_INVALID_PARAMS);
        return nullptr;
    }
    auto slot = std::make_shared<SessionSlot>();
    // A parameter error is kept unless the library is logged out, which takes precedence. The
    // session limit is checked only when the parameters passed.
    int rc = CheckSessionParams(params, &slot->toGb2312);
    std::shared_ptr<Engine> engine;
    std::string appid;
    {
        Library &lib = TheLibrary();
        std::lock_guard<std::mutex> lock(lib.mutex);
        if (!lib.loggedIn) {
            rc = MSC_ERROR_NOT_LOGGED_IN;
        } else if (rc == 0 && lib.sessions.size() >= kMaxSessions) {
            rc = MSC_ERROR_TOO_MANY_SESSIONS;
        }
        engine = lib.engine;
        appid = lib.appid;
    }
    if (rc == 0)
        rc = engine->BeginSession(params, &slot->session);
    if (rc == 0 && !slot->session)
        rc = MSC_ERROR_ENGINE;
    if (rc != 0) {
        SetError(errorCode, rc);
        return nullptr;
    }
    slot->engine = std::move(engine);

    Library &lib = TheLibrary();
    std::lock_guard<std::mutex> lock(lib.mutex);
    // Comparing engine pointers also catches a logout followed by a new login while BeginSession
    // ran. The new session is then discarded with the slot.
    if (!lib.loggedIn || lib.engine != slot->engine) {  // logged out meanwhile
        SetError(errorCode, MSC_ERROR_NOT_LOGGED_IN);
        return nullptr;
    }
    char id[64];
    // Example: appid "app1" and the seventh session since the process started give "app1-000007";
    // numbers past six digits simply grow longer.
    std::snprintf(id, sizeof id, "%s-%06llu", appid.c_str(), ++lib.sessionCounter);
    slot->id = id;
    const char *handle = slot->id.c_str();  // stable: the slot outlives the table entry
    lib.sessions.emplace(slot->id, slot);
    SetError(errorCode, 0);
    return handle;
}

int AudioWrite(const char *id, const void *data, unsigned int length, int status, int *endpoint,
               int *recognition) {
    // Audio is 16-bit, so an odd byte count is refused. An empty block with a null pointer is
    // allowed.
    if (!endpoint || !recognition || (length > 0 && !data) || length % 2 != 0)
        return MSC_ERROR_INVALID_ARGUMENT;
    if (status != MSC_AUDIO_FIRST && status != MSC_AUDIO_CONTINUE && status != MSC_AUDIO_LAST)
        return MSC_ERROR_INVALID_ARGUMENT;
    auto slot = FindSession(id);
    if (!slot)
        return MSC_ERROR_INVALID_SESSION;
    std::lock_guard<std::mutex> lock(slot->mutex);
    if (!slot->session)
        return MSC_ERROR_INVALID_SESSION;
    // Nothing is accepted after LAST, FIRST is accepted only once, and CONTINUE only after FIRST.
    // LAST may come first, so one LAST call carrying all the audio is accepted.
    if (slot->audioEnded || (status == MSC_AUDIO_FIRST && slot->audioStarted) ||
        (status == MSC_AUDIO_CONTINUE && !slot->audioStarted))
        return MSC_ERROR_AUDIO_ORDER;
    // The flags are set before Write, so the order is recorded even when the engine's Write fails.
    slot->audioStarted = true;
    if (status == MSC_AUDIO_LAST)
        slot->audioEnded = true;
    return slot->session->Write(static_cast<const char *>(data), length, status, endpoint,
                                recognition);
}

// Polls the engine under the session lock until it gets a text, completion or the deadline. The
// lock is held through the sleeps, so other calls on this session wait. A waitMs of zero or less
// gives exactly one poll.
const char *GetResult(const char *id, int *recognition, int waitMs, int *errorCode) {
    if (!recognition) {
        SetError(errorCode, MSC_ERROR_INVALID_ARGUMENT);
        return nullptr;
    }
    auto slot = FindSession(id);
    if (!slot) {
        SetError(errorCode, MSC_ERROR_INVALID_SESSION);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(slot->mutex);
    if (!slot->session) {
        SetError(errorCode, MSC_ERROR_INVALID_SESSION);
        return nullptr;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        std::string text;
        bool hasText = false;
        int rc = slot->session->GetResult(&text, &hasText, recognition);
        if (rc != 0) {
            SetError(errorCode, rc);
            return nullptr;
        }
        if (hasText) {
            slot->result = slot->toGb2312 ? Utf8ToAnsi(text) : std::move(text);
            SetError(errorCode, 0);
            return slot->result.c_str();
        }
        // Without a text, the call returns null with error 0, and *recognition tells the caller
        // whether more may come.
        if (*recognition == MSC_REC_COMPLETE || std::chrono::steady_clock::now() >= deadline) {
            SetError(errorCode, 0);
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollStepMs));
    }
}

// The entry leaves the table first, so no new call can find the id; a second SessionEnd on it gets
// MSC_ERROR_INVALID_SESSION. The call then waits for any running call on the slot before ending
// the session.
int SessionEnd(const char *id, const char *hints) {
    std::shared_ptr<SessionSlot> slot;
    {
        Library &lib = TheLibrary();
        std::lock_guard<std::mutex> lock(lib.mutex);
        auto it = id ? lib.sessions.find(id) : lib.sessions.end();
        if (it == lib.sessions.end())
            return MSC_ERROR_INVALID_SESSION;
        slot = it->second;
        lib.sessions.erase(it);
    }
    std::lock_guard<std::mutex> lock(slot->mutex);
    if (!slot->session)
        return MSC_ERROR_INVALID_SESSION;
    slot->session->End(hints ? hints : "");
    slot->session.reset();
    return 0;
}

const char *Search(const char *text, const char *request, unsigned int *length, int *errorCode) {
    // The answer is thread_local, so the returned pointer stays valid until the next Search on the
    // same thread.
    thread_local std::string answer;
    Params params;
    if (!params.Parse(text ? text : "")) {
        SetError(errorCode, MSC_ERROR_INVALID_PARAMS);
        return nullptr;
    }
    if (!request || !length) {
        SetError(errorCode, MSC_ERROR_INVALID_ARGUMENT);
        return nullptr;
    }
    std::shared_ptr<Engine> engine;
    std::string semanticDir;
    {
        Library &lib = TheLibrary();
        std::lock_guard<std::mutex> lock(lib.mutex);
        engine = lib.engine;
        semanticDir = lib.semanticDir;
    }
    // Logout moves the engine out, so a missing engine is what marks the library as logged out
    // here.
    if (!engine) {
        SetError(errorCode, MSC_ERROR_NOT_LOGGED_IN);
        return nullptr;
    }
    // A *length of 0 means the request is NUL-terminated; otherwise exactly that many bytes are
    // used.
    std::string_view req(request, *length ? *length : std::strlen(request));
    std::string result;
    int rc = engine->Search(params, req, &result);
    // The engine may answer itself. Otherwise the library's semantic data is used, from the
    // login's semantic_dir or, when that is empty, from the default folder.
    if (rc == kSearchByLibrary)
        rc = SearchBySemantics(semanticDir, req, &result);
    if (rc != 0) {
        SetError(errorCode, rc);
        return nullptr;
    }
    answer = std::move(result);
    *length = static_cast<unsigned int>(answer.size());
    SetError(errorCode, 0);
    return answer.c_str();
}

// Nothing may escape into C callers.
template <typename F>
auto Guard(F &&f, decltype(f()) onFailure) noexcept -> decltype(f()) {
    // Catches every exception and returns onFailure instead, so the function is noexcept.
    try {
        return f();
    } catch (...) {  // in practice std::bad_alloc
        return onFailure;
    }
}

}  // namespace
}  // namespace msc

using namespace msc;

extern "C" {

// Only the parameter text is used; the first two arguments are ignored.
MSC_API int MSPLogin(const char *, const char *, const char *params) {
    return Guard([&] { return Login(params); }, MSC_ERROR_NO_MEMORY);
}

MSC_API int MSPLogout(void) {
    return Guard([&] { return Logout(); }, MSC_ERROR_NO_MEMORY);
}

MSC_API const char *MSPSearch(const char *params, const char *text, unsigned int *length,
                              int *errorCode) {
    // The error code is preset so that, if an exception escapes before the inner call sets it, the
    // caller sees MSC_ERROR_NO_MEMORY together with the null return.
    SetError(errorCode, MSC_ERROR_NO_MEMORY);
    return Guard([&] { return Search(params, text, length, errorCode); }, nullptr);
}

MSC_API const char *QISRSessionBegin(const char *, const char *params, int *errorCode) {
    SetError(errorCode, MSC_ERROR_NO_MEMORY);
    return Guard([&] { return SessionBegin(params, errorCode); }, nullptr);
}

MSC_API int QISRAudioWrite(const char *id, const void *data, unsigned int length, int status,
                           int *endpoint, int *recognition) {
    return Guard([&] { return AudioWrite(id, data, length, status, endpoint, recognition); },
                 MSC_ERROR_NO_MEMORY);
}

MSC_API const char *QISRGetResult(const char *id, int *recognition, int waitMs, int *errorCode) {
    SetError(errorCode, MSC_ERROR_NO_MEMORY);
    return Guard([&] { return GetResult(id, recognition, waitMs, errorCode); }, nullptr);
}

MSC_API int QISRSessionEnd(const char *id, const char *hints) {
    return Guard([&] { return SessionEnd(id, hints); }, MSC_ERROR_NO_MEMORY);
}

}  // extern "C"
