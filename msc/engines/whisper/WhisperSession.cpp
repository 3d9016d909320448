#include "WhisperSession.h"

#include <sstream>

#include "CodePage.h"
#include "Simplifier.h"

namespace msc {

namespace {

constexpr int kRate = VoiceActivity::kRate;
// The phrase decoded: from this long before its first speech to this long after its last.
constexpr size_t kLeadSamples = kRate;       // 1 s: the first word may start quietly
constexpr size_t kTrailSamples = kRate / 2;  // 0.5 s
// A partial decode at most once per this much new audio.
constexpr size_t kPartialStepSamples = kRate;  // 1 s
// Audio kept per session, at most; more is not decoded.
constexpr size_t kMaxSamples = kRate * 120;

// Punctuation that ptt = 0 takes out: ASCII and the full-width forms whisper writes in Chinese.
const char *const kPunctuation[] = {",",
                                    ".",
                                    "?",
                                    "!",
                                    ";",
                                    ":",
                                    "\xEF\xBC\x8C" /* ， */,
                                    "\xE3\x80\x82" /* 。 */,
                                    "\xEF\xBC\x9F" /* ？ */,
                                    "\xEF\xBC\x81" /* ！ */,
                                    "\xEF\xBC\x9B" /* ； */,
                                    "\xEF\xBC\x9A" /* ： */,
                                    "\xE3\x80\x81" /* 、 */,
                                    "\xE2\x80\xA6" /* … */};

// UTF-8 leads of the scripts written without blanks: kana, CJK punctuation and ideographs, and
// the full-width forms (，！？) whisper writes in Chinese.
bool Unspaced(unsigned char lead) {
    return (lead >= 0xE3 && lead <= 0xE9) || lead == 0xEF;
}

// Joins pieces of text with a blank, except between two that are written without blanks.
std::string Join(const std::vector<std::string> &parts) {
    std::string text;
    for (const std::string &p : parts) {
        if (p.empty())
            continue;
        if (!text.empty() && !(Unspaced(LastUtf8Lead(text)) && Unspaced(p[0])))
            text += ' ';
        text += p;
    }
    return text;
}

std::string WithoutPunctuation(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool skipped = false;
        for (const char *p : kPunctuation) {
            const size_t n = std::char_traits<char>::length(p);
            if (text.compare(i, n, p) == 0) {
                i += n;
                skipped = true;
                break;
            }
        }
        if (!skipped)
            out += text[i++];
    }
    return out;
}

std::vector<std::string> Words(const std::string &text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

}  // namespace

bool ReadWhisperOptions(const Params &params, const WhisperModel &model,
                        WhisperSessionOptions *out) {
    WhisperSessionOptions o;
    o.json = params.Get("result_type", "plain") == "json";
    o.progressive = o.json && params.Get("dwa") == "wpgs";
    o.punctuate = params.GetInt("ptt", 1) != 0;
    o.endSilenceMs = params.GetInt("vad_eos", 2000);
    if (o.endSilenceMs < 0 || params.GetInt("sample_rate", kRate) != kRate)
        return false;
    std::string language = params.Get("language", "zh_cn"), accent = params.Get("accent", "");
    for (std::string *s : {&language, &accent})
        for (char &c : *s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    o.language = model.LanguageCode(language, accent);
    o.chinese = o.language == "zh" || o.language == "yue";
    *out = o;
    return true;
}

std::string ShapeWhisperText(const std::vector<std::string> &segments,
                             const WhisperSessionOptions &options) {
    // Bytes that are no UTF-8 (a token cut inside a character) become '?' here, as the library
    // does everywhere else.
    std::string text = WideToUtf8(Utf8ToWide(Join(segments)));
    if (options.chinese)
        text = ToSimplified(text);
    if (!options.punctuate)
        text = WithoutPunctuation(text);
    return Join(Words(text));  // blanks evened out, none at the ends
}

WhisperSession::WhisperSession(std::shared_ptr<WhisperModel> model, WhisperSessionOptions options)
    : m_model(std::move(model)), m_options(std::move(options)) {
    m_thread = std::thread([this] { DecodeLoop(); });
}

WhisperSession::~WhisperSession() {
    m_quit = true;
    m_stopPartial = true;
    {
        std::lock_guard lock(m_mutex);  // the decoder thread sees the flags at its next wait
    }
    m_wake.notify_all();
    m_thread.join();
}

int WhisperSession::Write(const char *data, size_t length, int audioStatus, int *endpoint,
                          int *recognition) {
    std::lock_guard lock(m_mutex);
    if (m_error)
        return m_error;
    if (!m_audioEnded) {
        const int16_t *samples = reinterpret_cast<const int16_t *>(data);
        const size_t count = std::min(length / 2, kMaxSamples - m_audio.size());
        if (count > 0) {
            m_audio.insert(m_audio.end(), samples, samples + count);
            m_vad.Feed(samples, count);
        }
        if (m_options.endSilenceMs > 0 && m_vad.HeardSpeech() &&
            m_vad.SilenceMs() >= m_options.endSilenceMs)
            m_endOfSpeech = m_audioEnded = true;
        if (audioStatus == MSC_AUDIO_LAST)
            m_audioEnded = true;
        if (m_audioEnded)
            m_stopPartial = true;
        m_wake.notify_all();
    }
    *endpoint = m_endOfSpeech
                    ? MSC_EP_AFTER_SPEECH
                    : (m_vad.HeardSpeech() ? MSC_EP_IN_SPEECH : MSC_EP_LOOKING_FOR_SPEECH);
    *recognition = m_results.Status();
    return 0;
}

std::vector<float> WhisperSession::PhraseAudio() const {
    const size_t begin =
        m_vad.SpeechBegin() > kLeadSamples ? m_vad.SpeechBegin() - kLeadSamples : 0;
    const size_t end = std::min(m_audio.size(), m_vad.SpeechEnd() + kTrailSamples);
    std::vector<float> audio;
    audio.reserve(end > begin ? end - begin : 0);
    for (size_t i = begin; i < end; ++i)
        audio.push_back(m_audio[i] / 32768.0f);
    return audio;
}

void WhisperSession::DecodeLoop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] {
            return m_quit || m_audioEnded ||
                   (m_options.progressive && m_vad.HeardSpeech() &&
                    m_audio.size() >= m_partialAt + kPartialStepSamples);
        });
        if (m_quit)
            return;
        const bool final = m_audioEnded;
        if (final && !m_vad.HeardSpeech()) {  // silence: nothing to decode, nothing to say
            m_ended = true;
            return;
        }
        std::vector<float> audio = PhraseAudio();
        m_partialAt = m_audio.size();
        lock.unlock();
        WhisperText heard;
        const bool ok = m_model->Transcribe(audio, m_options.language.c_str(),
                                            final ? &m_quit : &m_stopPartial, &heard);
        const std::string text =
            ok && !heard.aborted ? ShapeWhisperText(heard.segments, m_options) : std::string();
        lock.lock();
        if (m_quit)
            return;
        if (!final) {
            if (ok && !heard.aborted && !text.empty() && text != m_lastPartial)
                m_results.SetPartial(text);
            continue;
        }
        m_ended = true;
        m_results.DropPartial();
        if (!ok) {
            m_error = MSC_ERROR_ENGINE;
            return;
        }
        if (text.empty() && (!m_options.progressive || m_pieces == 0))
            return;  // nothing was said
        if (m_options.json) {
            m_results.AddFinal(PieceJson(text, true));
        } else {
            // Texts of later utterances are typed right after this one: end with a blank where
            // words are written apart.
            m_results.AddFinal(Unspaced(LastUtf8Lead(text)) ? text : text + ' ');
        }
        return;
    }
}

std::string WhisperSession::PieceJson(const std::string &text, bool last) {
    std::vector<std::string> typedWords;
    const std::vector<std::string> words = Words(text);
    for (size_t i = 0; i < words.size(); ++i) {
        // The program joins the words as they are: the blanks between them travel in "w", and
        // the last piece ends with one where words are written apart.
        std::string w = i > 0 ? " " + words[i] : words[i];
        if (last && i + 1 == words.size() && !Unspaced(LastUtf8Lead(w)))
            w += ' ';
        typedWords.push_back(std::move(w));
    }
    return DictationPieceJson(++m_pieces, last, m_options.progressive, typedWords);
}

int WhisperSession::GetResult(std::string *text, bool *hasText, int *recognition) {
    std::lock_guard lock(m_mutex);
    *recognition = m_results.Take(m_ended, text, hasText, [this](const std::string &partial) {
        m_lastPartial = partial;
        return PieceJson(partial, false);
    });
    return m_error;
}

}  // namespace msc
