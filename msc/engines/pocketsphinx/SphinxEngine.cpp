/*
 * Serves speech recognition sessions from pocketsphinx models picked by language and accent. The
 * constructor maps "language[.accent]" keys to model folders from login parameters, adding an
 * English default folder. FindModel creates each SphinxModel lazily under a mutex and caches it
 * for the engine's life. The warm-up thread and BeginSession both go through it. A session gets a
 * decoder acquired from the model.
 */
#include "SphinxEngine.h"

#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "SphinxModel.h"
#include "SphinxSession.h"
#include "Text.h"

namespace msc {

namespace {

// The Debian package pocketsphinx-en-us.
constexpr const char *kDebianEnglishModel = "/usr/share/pocketsphinx/model/en-us";

class SphinxEngine : public Engine {
  public:
    // Each "model.<key>" parameter with a non-empty value adds a folder; substr(6) strips the
    // six-character "model." prefix. If no en_us key was given, it falls back to the Debian
    // folder.
    explicit SphinxEngine(const LoginContext &login) : m_workDir(login.workDir) {
        for (const auto &[key, value] : login.params.Items())
            if (key.rfind("model.", 0) == 0 && !value.empty())
                m_dirs[key.substr(6)] = login.ResolvePath(value);
        if (!m_dirs.count("en_us"))
            m_dirs["en_us"] = kDebianEnglishModel;
    }

    // Joins the warm-up thread, which captures this, before the members are destroyed.
    ~SphinxEngine() override {
        if (m_warmUp.joinable())
            m_warmUp.join();
    }

    // Loads a decoder of every model in the background, so that login does not wait and the
    // first session finds one ready.
    void WarmUp() {
        // Copies the keys first, then loads each model through FindModel, which takes the lock on
        // each call.
        m_warmUp = std::thread([this] {
            std::vector<std::string> keys;
            for (const auto &entry : m_dirs)
                keys.push_back(entry.first);
            for (const std::string &key : keys)
                if (SphinxModel *model = FindModel(key, ""))
                    model->Preload();
        });
    }

    // Language defaults to "zh_cn" and accent to empty, both lowercased. Bad options, no model, or
    // no free decoder each map to their own error code.
    int BeginSession(const Params &params, std::unique_ptr<RecognitionSession> *session) override {
        SphinxSessionOptions options;
        if (!ReadSphinxOptions(params, &options))
            return MSC_ERROR_INVALID_PARAMS;
        SphinxModel *model = FindModel(appbase::ToLowerAscii(params.Get("language", "zh_cn")),
                                       appbase::ToLowerAscii(params.Get("accent", "")));
        if (!model)
            return MSC_ERROR_NO_LANGUAGE;
        SphinxModel::Decoder *decoder = model->Acquire();
        if (!decoder)
            return MSC_ERROR_ENGINE_SETUP;
        *session = std::make_unique<SphinxSession>(model, decoder, options);
        return 0;
    }

  private:
    // The model for a language and accent: "language.accent" first, then "language".
    SphinxModel *FindModel(const std::string &language, const std::string &accent) {
        // Guards m_models against the warm-up thread and concurrent sessions.
        std::lock_guard lock(m_mutex);
        // With an empty accent, the first key ends in a dot and only matches a key configured that
        // way.
        for (const std::string &key : {language + "." + accent, language}) {
            auto loaded = m_models.find(key);
            if (loaded != m_models.end())
                return loaded->second.get();
            auto dir = m_dirs.find(key);
            ModelFiles files;
            // A missing folder or missing model files falls through to the next key. Each model
            // gets its own "sphinx-<key>.cmn" file in the work folder.
            if (dir == m_dirs.end() || !FindModelFiles(dir->second, &files))
                continue;
            auto model =
                std::make_unique<SphinxModel>(key, files, m_workDir + "/sphinx-" + key + ".cmn");
            SphinxModel *raw = model.get();
            // The map owns the model, and the class never erases entries, so the returned raw
            // pointer stays valid while the engine lives. Models are keyed by the
            // "language[.accent]" key.
            m_models[key] = std::move(model);
            return raw;
        }
        return nullptr;
    }

    std::string m_workDir;
    std::map<std::string, std::string> m_dirs;  // "language[.accent]" -> model folder
    std::mutex m_mutex;
    std::map<std::string, std::unique_ptr<SphinxModel>> m_models;  // by folder
    std::thread m_warmUp;
};

}  // namespace

// Starts the warm-up before handing the engine over, and always returns 0.
int CreateSphinxEngine(const LoginContext &login, std::unique_ptr<Engine> *engine) {
    auto sphinx = std::make_unique<SphinxEngine>(login);
    sphinx->WarmUp();
    *engine = std::move(sphinx);
    return 0;
}

}  // namespace msc
