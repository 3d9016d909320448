/*
 * Write only queues blocks under m_mutex and wakes the session's own thread; DecodeLoop takes them
 * one at a time and runs Decode with the lock released. Decode feeds pocketsphinx in 20 ms steps
 * and counts silence after speech. At vad_eos, or once the last block is decoded, Finish ends the
 * utterance, decodes it again after Settle while the decoder is unsettled, and queues the final
 * text or JSON piece in m_results. GetResult takes results under the same mutex, and the
 * destructor stops the thread before ending an open utterance and returning the decoder.
 */
#include "SphinxSession.h"

#include <sstream>

namespace msc {

namespace {

// The one rate ReadSphinxOptions accepts; at it kStepSamples is 320 samples, kKeepSamples 480,000
// and kMaxPendingSamples 960,000.
constexpr int kRate = 16000;
// Audio is decoded in 20 ms steps, so that the end of speech is found to within 20 ms.
constexpr size_t kStepSamples = kRate / 50;
// The first utterance is kept (for Settle) up to this length.
constexpr size_t kKeepSamples = kRate * 30;
// Audio written ahead of the decoder, at most.
constexpr size_t kMaxPendingSamples = kRate * 60;

// Three-byte leads 0xE3 to 0xE9 cover code points U+3000 to U+9FFF, so CJK punctuation counts as
// well; ASCII and continuation bytes give false.
bool Unspaced(unsigned char lead) {
    return lead >= 0xE3 && lead <= 0xE9;  // UTF-8 leads of kana and the CJK ideographs
}

// Splits on whitespace; a null hypothesis gives no words.
std::vector<std::string> Words(const char *hyp) {
    std::vector<std::string> words;
    std::istringstream in(hyp ? hyp : "");
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

}  // namespace

// flatPass follows json, and progressive needs json too; a negative vad_eos or a sample_rate other
// than 16000 fails and leaves *out as it was.
bool ReadSphinxOptions(const Params &params, SphinxSessionOptions *out) {
    SphinxSessionOptions o;
    o.json = params.Get("result_type", "plain") == "json";
    o.progressive = o.json && params.Get("dwa") == "wpgs";
    o.punctuate = params.GetInt("ptt", 1) != 0;
    o.endSilenceMs = params.GetInt("vad_eos", 2000);
    o.flatPass = o.json;
    if (o.endSilenceMs < 0)
        return false;
    if (params.GetInt("sample_rate", kRate) != kRate)
        return false;
    *out = o;
    return true;
}

// For example {"你", "好", "ok"} gives "你好 ok": no blank between the two ideographs, one before the
// ASCII word.
std::string JoinWords(const std::vector<std::string> &words) {
    std::string text;
    for (const std::string &w : words) {
        if (!text.empty() && !(Unspaced(LastUtf8Lead(text)) && Unspaced(w[0])))
            text += ' ';
        text += w;
    }
    return text;
}

// The thread starts in the body, after every member is built, since DecodeLoop locks m_mutex and
// reads the queue at once.
SphinxSession::SphinxSession(SphinxModel *model, SphinxModel::Decoder *decoder,
                             SphinxSessionOptions options)
    : m_model(model), m_decoder(decoder), m_options(options) {
    m_thread = std::thread([this] { DecodeLoop(); });
}

// m_quit is set under the lock so the wait's predicate sees it; the join comes first because the
// thread uses the decoder, and an utterance started but not finished is ended before the decoder
// goes back to the model.
SphinxSession::~SphinxSession() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
    if (m_started && !m_ended)
        ps_end_utt(m_decoder->ps);
    m_model->Release(m_decoder);
}

// Bytes are read as 16-bit samples, so an odd trailing byte is dropped; after the last block or
// the end of the audio, writes only report the state, and a stored error is returned before
// anything else.
int SphinxSession::Write(const char *data, size_t length, int audioStatus, int *endpoint,
                         int *recognition) {
    std::lock_guard lock(m_mutex);
    if (m_error)
        return m_error;
    if (!m_ended && !m_lastWritten) {
        const short *samples = reinterpret_cast<const short *>(data);
        const size_t count = length / 2;
        // A decoder that falls a minute behind drops what comes next rather than grow without end.
        if (count > 0 && m_pendingSamples + count <= kMaxPendingSamples) {
            m_pending.emplace_back(samples, samples + count);
            m_pendingSamples += count;
        }
        if (audioStatus == MSC_AUDIO_LAST)
            m_lastWritten = true;
        m_wake.notify_all();
    }
    *endpoint = m_endOfSpeech ? MSC_EP_AFTER_SPEECH
                              : (m_sawSpeech ? MSC_EP_IN_SPEECH : MSC_EP_LOOKING_FOR_SPEECH);
    *recognition = m_results.Status();
    return 0;
}

// Returns once m_ended is set (by Finish or a failure), so a session decodes one utterance; the
// lock is let go around Decode and Finish so Write never waits on the decoder.
void SphinxSession::DecodeLoop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock,
                    [this] { return m_quit || m_ended || !m_pending.empty() || m_lastWritten; });
        if (m_quit || m_ended)
            return;
        if (m_pending.empty()) {  // the last block has been written and decoded
            lock.unlock();
            Finish();
            lock.lock();
            continue;
        }
        // Taken off the queue before unlocking, so Write can keep appending while this block
        // decodes.
        std::vector<short> samples = std::move(m_pending.front());
        m_pending.pop_front();
        m_pendingSamples -= samples.size();
        lock.unlock();
        Decode(samples);
        lock.lock();
    }
}

// The first block chooses the search and starts the utterance; fail sets m_ended as well as the
// error, which stops DecodeLoop and makes Write and GetResult report it.
void SphinxSession::Decode(const std::vector<short> &samples) {
    auto fail = [this] {
        std::lock_guard lock(m_mutex);
        m_error = MSC_ERROR_ENGINE;
        m_ended = true;
    };
    if (!m_started) {
        if (!m_decoder->UseFlatPass(m_options.flatPass) || ps_start_utt(m_decoder->ps) < 0)
            return fail();
        m_started = true;
    }
    // Whole blocks are kept only while the decoder is unsettled and the total stays within
    // kKeepSamples.
    if (!m_decoder->settled && m_audio.size() + samples.size() <= kKeepSamples)
        m_audio.insert(m_audio.end(), samples.begin(), samples.end());
    bool speech = false, endOfSpeech = false;
    // The loop stops at the step that reaches the end of speech; the rest of that block is not
    // decoded.
    for (size_t at = 0; at < samples.size() && !endOfSpeech; at += kStepSamples) {
        const size_t n = std::min(kStepSamples, samples.size() - at);
        if (ps_process_raw(m_decoder->ps, samples.data() + at, n, FALSE, FALSE) < 0) {
            ps_end_utt(m_decoder->ps);
            m_started = false;
            return fail();
        }
        if (ps_get_in_speech(m_decoder->ps)) {
            speech = m_heardSpeech = true;
            m_silentSamples = 0;
        } else if (m_heardSpeech) {
            m_silentSamples += n;
            // With vad_eos 2000 this needs 2000 * 16000 / 1000 = 32,000 silent samples, 100 steps
            // of 20 ms.
            endOfSpeech = m_options.endSilenceMs > 0 &&
                          m_silentSamples * 1000 >= m_options.endSilenceMs * kRate;
        }
    }
    {
        std::lock_guard lock(m_mutex);
        // m_sawSpeech stays set once speech was heard, while m_endOfSpeech reflects only this
        // block.
        m_sawSpeech = m_sawSpeech || speech;
        m_endOfSpeech = endOfSpeech;
    }
    if (endOfSpeech) {
        Finish();
        return;
    }
    // A partial is queued only when it is non-empty and differs from the last one.
    if (m_options.progressive) {
        const std::string text = JoinWords(Words(ps_get_hyp(m_decoder->ps, nullptr)));
        if (!text.empty() && text != m_lastPartial) {
            m_lastPartial = text;
            std::lock_guard lock(m_mutex);
            m_results.SetPartial(text);
        }
    }
}

// m_started is cleared first, so neither a failure here nor the destructor ends the utterance a
// second time.
void SphinxSession::Finish() {
    std::string hyp;
    if (m_started) {
        m_started = false;
        if (ps_end_utt(m_decoder->ps) < 0) {
            std::lock_guard lock(m_mutex);
            m_error = MSC_ERROR_ENGINE;
            m_ended = true;
            return;
        }
        if (const char *h = ps_get_hyp(m_decoder->ps, nullptr))
            hyp = h;
        // A decoder's first utterance was heard with a guessed cepstral mean: learn the real
        // one from it and hear it again.
        if (!m_decoder->settled && m_decoder->Settle(m_audio) && ps_start_utt(m_decoder->ps) >= 0) {
            ps_process_raw(m_decoder->ps, m_audio.data(), m_audio.size(), FALSE, FALSE);
            ps_end_utt(m_decoder->ps);
            if (const char *h = ps_get_hyp(m_decoder->ps, nullptr))
                hyp = h;
        }
    }
    m_audio.clear();
    std::vector<std::string> words = Words(hyp.c_str());
    std::lock_guard lock(m_mutex);
    m_ended = true;
    m_results.DropPartial();
    // A progressive session that has handed out pieces still gets a final piece when nothing was
    // recognised, so its earlier pieces are followed by a last one.
    if (words.empty() && (!m_options.progressive || m_pieces == 0))
        return;  // nothing was said
    // The mark goes on the last word: the UTF-8 one after an unspaced character, "." otherwise.
    if (m_options.punctuate && !words.empty())
        words.back() += Unspaced(LastUtf8Lead(words.back())) ? "\xE3\x80\x82" : ".";
    if (m_options.json) {
        m_results.AddFinal(PieceJson(words, true));
    } else {
        std::string text = JoinWords(words);
        // Texts of later utterances are typed right after this one: end with a blank where
        // words are written apart.
        if (!Unspaced(LastUtf8Lead(text)))
            text += ' ';
        m_results.AddFinal(text);
    }
}

// Runs under m_mutex, from Finish and from GetResult's callback; pieces are numbered from 1. For
// {"hello", "world"} the last piece gets {"hello", " world "}, a partial {"hello", " world"}.
std::string SphinxSession::PieceJson(const std::vector<std::string> &words, bool last) {
    std::vector<std::string> typedWords;
    std::string typed;
    for (size_t i = 0; i < words.size(); ++i) {
        // The program joins the words as they are: the blanks between them travel in "w".
        std::string w = words[i];
        if (!typed.empty() && !(Unspaced(LastUtf8Lead(typed)) && Unspaced(w[0])))
            w = " " + w;
        if (last && i + 1 == words.size() && !Unspaced(LastUtf8Lead(w)))
            w += ' ';
        typed += w;
        typedWords.push_back(std::move(w));
    }
    return DictationPieceJson(++m_pieces, last, m_options.progressive, typedWords);
}

// The callback turns the newest partial into a non-final JSON piece when it is handed out.
int SphinxSession::GetResult(std::string *text, bool *hasText, int *recognition) {
    std::lock_guard lock(m_mutex);
    *recognition = m_results.Take(m_ended, text, hasText, [this](const std::string &partial) {
        return PieceJson(Words(partial.c_str()), false);
    });
    return m_error;
}

}  // namespace msc
