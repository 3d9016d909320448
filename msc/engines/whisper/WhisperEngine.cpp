/*
 * Builds engines from a login's model.* items: an item naming a whisper model file goes to
 * WhisperEngine and a folder to pocketsphinx. Items with the same path share one loaded model.
 * CreateOfflineEngine serves both kinds together: it routes each session by the first of its keys
 * that names an item, and gives pocketsphinx only the login's other parameters and its own model
 * items.
 */
#include "WhisperEngine.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "Text.h"
#include "WhisperModel.h"
#include "WhisperSession.h"
#include "engines/pocketsphinx/SphinxEngine.h"

namespace msc {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kModelPrefix = "model.";

// Whether a model item's value (already resolved) names a whisper model file rather than a
// pocketsphinx model folder. A missing "*.bin" counts as a whisper model, so that it fails the
// login instead of passing for a missing folder.
bool IsWhisperModel(const std::string &path) {
    // The error_code overloads make an unreadable path count as "no" rather than throw.
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return false;
    return fs::is_regular_file(path, ec) ||
           (path.size() > 4 && path.compare(path.size() - 4, 4, ".bin") == 0);
}

// The model items of a login: "language[.accent]" -> resolved path.
std::map<std::string, std::string> ModelItems(const LoginContext &login) {
    std::map<std::string, std::string> items;
    // For example "model.zh_cn.mandarin" becomes "zh_cn.mandarin"; items with an empty value are
    // skipped.
    for (const auto &[key, value] : login.params.Items())
        if (key.rfind(kModelPrefix, 0) == 0 && key.size() > kModelPrefix.size() && !value.empty())
            items[key.substr(kModelPrefix.size())] = login.ResolvePath(value);
    return items;
}

// The keys a session looks for, the most specific first.
std::vector<std::string> SessionKeys(const Params &params) {
    // For language "EN_US" with no accent the keys are "en_us." and "en_us".
    const std::string language = appbase::ToLowerAscii(params.Get("language", "zh_cn"));
    const std::string accent = appbase::ToLowerAscii(params.Get("accent", ""));
    return {language + "." + accent, language};
}

class WhisperEngine : public Engine {
  public:
    // Pocketsphinx folders are skipped. A model that fails to load fails the whole load with
    // MSC_ERROR_ENGINE_SETUP, and the message names its path and item.
    int Load(const std::map<std::string, std::string> &items) {
        std::map<std::string, std::shared_ptr<WhisperModel>> byPath;
        for (const auto &[key, path] : items) {
            if (!IsWhisperModel(path))
                continue;
            auto &model = byPath[path];
            if (!model) {
                std::string error;
                model = WhisperModel::Load(path, &error);
                if (!model) {
                    std::fprintf(stderr, "msc: whisper model %s (model.%s): %s\n", path.c_str(),
                                 key.c_str(), error.c_str());
                    return MSC_ERROR_ENGINE_SETUP;
                }
            }
            m_models[key] = model;
        }
        return 0;
    }

    bool Has(const std::string &key) const { return m_models.count(key) != 0; }

    // The first key that names a model wins; none gives MSC_ERROR_NO_LANGUAGE, and options the
    // model cannot use give MSC_ERROR_INVALID_PARAMS.
    int BeginSession(const Params &params, std::unique_ptr<RecognitionSession> *session) override {
        std::shared_ptr<WhisperModel> model;
        for (const std::string &key : SessionKeys(params)) {
            auto it = m_models.find(key);
            if (it != m_models.end()) {
                model = it->second;
                break;
            }
        }
        if (!model)
            return MSC_ERROR_NO_LANGUAGE;
        WhisperSessionOptions options;
        if (!ReadWhisperOptions(params, *model, &options))
            return MSC_ERROR_INVALID_PARAMS;
        *session = std::make_unique<WhisperSession>(std::move(model), std::move(options));
        return 0;
    }

  private:
    std::map<std::string, std::shared_ptr<WhisperModel>> m_models;  // by "language[.accent]"
};

class OfflineEngine : public Engine {
  public:
    OfflineEngine(std::unique_ptr<WhisperEngine> whisper, std::unique_ptr<Engine> sphinx,
                  std::map<std::string, bool> whisperByKey)
        : m_whisper(std::move(whisper)),
          m_sphinx(std::move(sphinx)),
          m_whisperByKey(std::move(whisperByKey)) {}

    // The first of the session's keys found among the items picks the engine; a language with no
    // item goes to pocketsphinx.
    int BeginSession(const Params &params, std::unique_ptr<RecognitionSession> *session) override {
        for (const std::string &key : SessionKeys(params)) {
            auto it = m_whisperByKey.find(key);
            if (it != m_whisperByKey.end())
                return (it->second ? *m_whisper : *m_sphinx).BeginSession(params, session);
        }
        return m_sphinx->BeginSession(params, session);
    }
    // Only pocketsphinx answers searches.
    int Search(const Params &params, std::string_view request, std::string *answer) override {
        return m_sphinx->Search(params, request, answer);
    }
    void Logout() override {
        m_whisper->Logout();
        m_sphinx->Logout();
    }

  private:
    std::unique_ptr<WhisperEngine> m_whisper;
    std::unique_ptr<Engine> m_sphinx;
    std::map<std::string, bool> m_whisperByKey;  // every model item: whisper (true) or sphinx
};

}  // namespace

// Pocketsphinx folders among the items are ignored here.
int CreateWhisperEngine(const LoginContext &login, std::unique_ptr<Engine> *engine) {
    auto whisper = std::make_unique<WhisperEngine>();
    if (int rc = whisper->Load(ModelItems(login)))
        return rc;
    *engine = std::move(whisper);
    return 0;
}

int CreateOfflineEngine(const LoginContext &login, std::unique_ptr<Engine> *engine) {
    const auto items = ModelItems(login);
    std::map<std::string, bool> whisperByKey;
    bool anyWhisper = false;
    for (const auto &[key, path] : items) {
        whisperByKey[key] = IsWhisperModel(path);
        anyWhisper = anyWhisper || whisperByKey[key];
    }
    // Without any whisper item, the plain pocketsphinx engine gets the login unchanged.
    if (!anyWhisper)
        return CreateSphinxEngine(login, engine);
    auto whisper = std::make_unique<WhisperEngine>();
    if (int rc = whisper->Load(items))
        return rc;
    // pocketsphinx sees only its own model items.
    LoginContext sphinxLogin = login;
    sphinxLogin.params = Params();
    // Parameters other than model items pass on, and so do model items not in the map (empty
    // values) and pocketsphinx's own items; whisper items are left out.
    for (const auto &[key, value] : login.params.Items()) {
        auto it = key.rfind(kModelPrefix, 0) == 0
                      ? whisperByKey.find(key.substr(kModelPrefix.size()))
                      : whisperByKey.end();
        if (it == whisperByKey.end() || !it->second)
            sphinxLogin.params.Set(key, value);
    }
    std::unique_ptr<Engine> sphinx;
    if (int rc = CreateSphinxEngine(sphinxLogin, &sphinx))
        return rc;
    *engine = std::make_unique<OfflineEngine>(std::move(whisper), std::move(sphinx),
                                              std::move(whisperByKey));
    return 0;
}

}  // namespace msc
