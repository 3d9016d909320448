#include "WhisperModel.h"

#include <whisper.h>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include <algorithm>
#include <cstdio>
#include <exception>
#include <thread>

namespace msc {

namespace {

// The audio a decode looks at: the audio itself and this much more (in 20 ms encoder
// positions), rounded up. whisper.cpp encodes a whole 30 s window unless told to look at less;
// for the few seconds of a dictated phrase that is most of the wait at the key release.
constexpr int kAudioCtxMargin = 100;  // 2 s
constexpr int kAudioCtxStep = 64;
// Tokens a decode may produce per second of audio, and at least. Fast speech is 4-6 tokens a
// second; a model stuck in a repetition loop stops here rather than at 224 tokens.
constexpr int kTokensPerSecond = 12;
constexpr int kMinTokens = 24;
// The smallest published model (tiny) has a state of 384.
constexpr int kMinStateForThreads = 256;

// whisper.cpp's and ggml's own messages: only their errors, with our prefix.
void Log(ggml_log_level level, const char *text, void *) {
    if (level == GGML_LOG_LEVEL_ERROR)
        std::fprintf(stderr, "msc: whisper: %s", text);
}

#if defined(__x86_64__)
// CPUID leaf 1, ECX bit 29 (clang's __builtin_cpu_supports does not know "f16c").
bool HasF16c() {
    unsigned eax, ebx, ecx, edx;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & (1u << 29)) != 0;
}
#endif

// ggml is built for x86-64 with AVX2, FMA and F16C (its portable baseline): refuse the model on
// a processor without them rather than die of an illegal instruction in the first decode.
bool ProcessorCanRun(std::string *missing) {
#if defined(__x86_64__)
    __builtin_cpu_init();
    const struct {
        const char *name;
        bool has;
    } features[] = {
        {"sse4.2", static_cast<bool>(__builtin_cpu_supports("sse4.2"))},
        {"avx", static_cast<bool>(__builtin_cpu_supports("avx"))},
        {"avx2", static_cast<bool>(__builtin_cpu_supports("avx2"))},
        {"fma", static_cast<bool>(__builtin_cpu_supports("fma"))},
        {"f16c", HasF16c()},
        {"bmi2", static_cast<bool>(__builtin_cpu_supports("bmi2"))},
    };
    for (const auto &f : features)
        if (!f.has) {
            *missing = f.name;
            return false;
        }
#endif
    return true;
}

bool IsAnnotation(const std::string &s) {
    return s.size() >= 2 &&
           ((s.front() == '[' && s.back() == ']') || (s.front() == '(' && s.back() == ')'));
}

std::string Trimmed(const char *text) {
    std::string s = text ? text : "";
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

std::shared_ptr<WhisperModel> WhisperModel::Load(const std::string &path, std::string *error) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { whisper_log_set(&Log, nullptr); });
    std::string missing;
    if (!ProcessorCanRun(&missing)) {
        *error = "this processor lacks " + missing + ", which the whisper engine needs";
        return nullptr;
    }
    std::shared_ptr<WhisperModel> model(new WhisperModel());
    model->m_path = path;
    if (!CheckWhisperModelFile(path, &model->m_info, error))
        return nullptr;
    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = false;
    try {  // whisper.cpp's C++ inside throws where it runs out of memory
        model->m_context = whisper_init_from_file_with_params_no_state(path.c_str(), params);
    } catch (const std::exception &e) {
        *error = std::string("whisper.cpp could not load it: ") + e.what();
        return nullptr;
    }
    if (!model->m_context) {
        *error = "whisper.cpp could not load it";
        return nullptr;
    }
    // One state ready from login, so that the first decode does not wait for its buffers.
    whisper_state *first = model->AcquireState();
    if (!first) {
        *error = "whisper.cpp could not make a decoding state for it";
        return nullptr;
    }
    model->ReleaseState(first);
    return model;
}

WhisperModel::~WhisperModel() {
    for (whisper_state *s : m_all)
        whisper_free_state(s);
    if (m_context)
        whisper_free(m_context);
}

whisper_state *WhisperModel::AcquireState() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_free.empty()) {
            whisper_state *s = m_free.back();
            m_free.pop_back();
            return s;
        }
    }
    whisper_state *s = nullptr;
    try {
        s = whisper_init_state(m_context);
    } catch (const std::exception &) {
        return nullptr;
    }
    if (s) {
        std::lock_guard lock(m_mutex);
        m_all.push_back(s);
    }
    return s;
}

void WhisperModel::ReleaseState(whisper_state *state) {
    std::lock_guard lock(m_mutex);
    m_free.push_back(state);
}

std::string WhisperModel::LanguageCode(const std::string &language,
                                       const std::string &accent) const {
    std::string code = language.substr(0, language.find('_'));
    if (code == "zh" && accent == "cantonese" && m_info.nVocab >= kWhisperVocabV3)
        code = "yue";
    if (whisper_lang_id(code.c_str()) < 0)
        code = "auto";
    return code;
}

bool WhisperModel::Transcribe(const std::vector<float> &audio, const char *language,
                              const std::atomic<bool> *abort, WhisperText *out) {
    *out = WhisperText{};
    whisper_state *state = AcquireState();
    if (!state)
        return false;
    whisper_full_params p = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    // Every processor, except for a model so small that a graph node computes less than the
    // threads take to meet at its end (ggml's threads wait for each other by spinning).
    p.n_threads = m_info.nState < kMinStateForThreads
                      ? 1
                      : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // No second decode at a higher temperature when the first looks unsure: the user waits for
    // this one, and the token limit below already ends a decode that loops.
    p.temperature_inc = 0.0f;
    p.no_context = true;
    p.no_timestamps = true;
    p.single_segment = false;
    p.print_progress = false;
    p.print_realtime = false;
    p.print_timestamps = false;
    p.print_special = false;
    p.suppress_nst = true;
    p.language = language;
    p.detect_language = false;
    const int seconds = static_cast<int>(audio.size() / WHISPER_SAMPLE_RATE) + 1;
    p.max_tokens = std::max(kMinTokens, seconds * kTokensPerSecond);
    if (seconds < 30) {
        const int frames = static_cast<int>(audio.size() / (2 * WHISPER_HOP_LENGTH)) + 1;
        int ctx = (frames + kAudioCtxMargin + kAudioCtxStep - 1) / kAudioCtxStep * kAudioCtxStep;
        p.audio_ctx = std::min(ctx, kWhisperAudioCtx);
    }
    p.abort_callback = [](void *flag) {
        return static_cast<const std::atomic<bool> *>(flag)->load(std::memory_order_relaxed);
    };
    p.abort_callback_user_data = const_cast<std::atomic<bool> *>(abort);
    int rc = -1;
    try {  // whisper.cpp's C++ inside throws on a vocabulary it does not expect
        rc = whisper_full_with_state(m_context, state, p, audio.data(),
                                     static_cast<int>(audio.size()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "msc: whisper: decoding with %s failed: %s\n", m_path.c_str(),
                     e.what());
    }
    bool ok = rc == 0;
    if (abort && abort->load()) {
        out->aborted = true;
    } else if (ok) {
        const int n = whisper_full_n_segments_from_state(state);
        for (int i = 0; i < n; ++i) {
            std::string segment = Trimmed(whisper_full_get_segment_text_from_state(state, i));
            if (segment.empty() || IsAnnotation(segment))
                continue;
            out->segments.push_back(std::move(segment));
        }
    }
    ReleaseState(state);
    return ok || out->aborted;
}

}  // namespace msc
