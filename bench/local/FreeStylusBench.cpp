// Benchmark of the multi-character engine, against the single-character engine on the same
// characters in the same run (held-out samples of tests/local/ink/fw, the shipped zh_ set):
//   line     a line of five Chinese characters read in one call (goal: 30 ms or less), against
//            the character engine reading the five characters one by one (what a user of the
//            single-character recogniser asks for when he writes them one at a time)
//   overlap  three characters written over each other in one box, in one call
//   stroke   real-time writing: the call that adds the last stroke of the five-character line
//            (goal: 5 ms or less), against the character engine reading the last character
//            once and against one call on the whole line
//   word     real-time English writing (tests/local/ink/fw/en-minute.raw, the default set): the
//            call that adds the last stroke of the word, through the freestylus recogniser with
//            the V7 network (its pass reruns on the whole writing), against the letter lattice
//            alone on the same strokes and against the network's pass alone. Times in processor
//            time of the whole process: the V7 engine shares work with a second thread.
// Usage: local_freestylus_bench [repeats]   (default 15; times are medians of the repeats in
// processor time of the calling thread)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CharEngine.h"
#include "ComposedInk.h"
#include "ConfigAssistant.h"
#include "FreeStylusNetPass.h"
#include "FwSession.h"
#include "FwSteps.h"
#include "HwrRecogFreeStylus.h"
#include "LibraryContext.h"
#include "PluginResults.h"
#include "qFW.h"

namespace {

const std::string kData = QV_SHIPPED_DATA_DIR;
const std::string kInk = QV_FW_INK_DIR;

double ThreadCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double ProcessCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double MedianMs(int repeats, const std::function<void()> &before, const std::function<void()> &f,
                double (*clock)() = ThreadCpuMs) {
    std::vector<double> t;
    for (int i = 0; i < repeats; ++i) {
        before();
        const double a = clock();
        f();
        t.push_back(clock() - a);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

std::string ReadAll(const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        std::fprintf(stderr, "local_freestylus_bench: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    std::string out;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        out.append(buf, n);
    std::fclose(f);
    return out;
}

struct Session {
    std::string fwlib, letter, wwlib;
    std::vector<unsigned char> buffer;
    qFW_Handle handle = nullptr;
    std::u16string best;

    explicit Session(const std::string &prefix = "zh_")
        : fwlib(ReadAll(kData + prefix + "fwlib.dic")),
          letter(ReadAll(kData + prefix + "letter.dic")),
          wwlib(ReadAll(kData + prefix + "wwlib.dic")) {
        qFW_InitRecord r{};
        r.fwlib = fwlib.data();
        r.letter = letter.data();
        r.wwlib = wwlib.data();
        r.maxResults = qFW_MAX_RESULTS;
        r.context = this;
        r.result = [](void *context, const qFW_ResultEntry *e, int32_t count, int32_t) {
            auto *self = static_cast<Session *>(context);
            if (self->best.empty() && count > 0)
                self->best.assign(e[0].text, e[0].text + e[0].length);
        };
        r.fwlibSize = static_cast<uint32_t>(fwlib.size());
        r.letterSize = static_cast<uint32_t>(letter.size());
        r.wwlibSize = static_cast<uint32_t>(wwlib.size());
        qFW_GetExtBufSize(&r, &r.bufferSize);
        buffer.resize(r.bufferSize);
        r.buffer = buffer.data();
        if (qFW_SessionStart(&r, &handle) != 0) {
            std::fprintf(stderr, "local_freestylus_bench: the session does not start\n");
            std::exit(1);
        }
        qFW_SetParam(handle, qFW_PARAM_CANDNUM, 10);
    }
    ~Session() { qFW_SessionEnd(handle); }
    void Recognize(const std::vector<int16_t> &data, size_t values) {
        best.clear();
        int32_t flag = 0;
        qFW_Recognize(handle, data.data(), static_cast<int32_t>(values / 2), 0, 0, 0, 0, &flag, 0);
    }
    // Forgets the kept character answers.
    void Forget() { fweng::ClearAnswers(*handle); }
};

struct SingleEngine {
    std::string dictionary = ReadAll(kData + "zh_letter.dic");
    std::vector<unsigned char> memory = std::vector<unsigned char>(kCharEngineWorkSize);
    void *handle = CharEngineStart(dictionary.data(), nullptr, memory.data());
    SingleEngine() {
        const int32_t ten = 10;
        CharEngineSetParam(handle, kCharParamCandidates, &ten);
    }
    uint16_t Recognize(const std::vector<int16_t> &character) {
        std::vector<int16_t> copy = character;
        uint16_t codes[kCharMaxCandidates + 1];
        int32_t scores[kCharMaxCandidates + 1];
        CharEngineRecog(handle, copy.data(), codes, scores, nullptr);
        return codes[0];
    }
};

std::string Utf8(const std::u16string &s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The word section: the recogniser with the network, the lattice alone and the network's pass
// alone on the last stroke of a real-time English word.
void EnglishWord(int repeats) {
    const std::string raw = ReadAll(kInk + "/en-minute.raw");
    std::vector<int16_t> word(raw.size() / 2);
    std::memcpy(word.data(), raw.data(), word.size() * 2);
    size_t lastStrokeEnd = 0, beforeLast = 0;
    for (size_t i = 0; i + 1 < word.size(); i += 2) {
        if (hwr_point_ends_stroke(word[i], word[i + 1])) {
            beforeLast = lastStrokeEnd;
            lastStrokeEnd = i + 2;
        }
    }
    qvcommon::LibraryContext::Instance().SetDataPath(kData);
    qvcommon::LibraryContext::Instance().SetFileFlag("none");
    hwrlocal::HwrRecogFreeStylus rec;
    if (rec.InitEngine(kData, "", true) != 0 || !rec.UsesNetwork()) {
        std::fprintf(stderr, "local_freestylus_bench: the English recogniser does not start\n");
        std::exit(1);
    }
    qvcommon::ConfigAssistant config;
    config.ParseConfig("candnum=5");
    std::string read;
    auto recog = [&](size_t values) {
        HwrRecogResult result{};
        rec.Recog(word.data(), static_cast<uint32_t>(values * 2), config, &result);
        read = result.count ? result.items[0].text : "";
        qvcommon::FreeRecogResult(&result);
    };
    const double withNet = MedianMs(
        repeats, [&] { recog(beforeLast); }, [&] { recog(lastStrokeEnd); }, ProcessCpuMs);
    const std::string readWith = read;
    rec.UninitEngine();

    Session lattice("");
    qFW_SetParam(lattice.handle, qFW_PARAM_LANGUAGE, 1);
    qFW_SetParam(lattice.handle, qFW_PARAM_REALTIME, 1);
    const double alone = MedianMs(
        repeats,
        [&] {
            lattice.Forget();
            lattice.Recognize(word, beforeLast);
        },
        [&] { lattice.Recognize(word, lastStrokeEnd); }, ProcessCpuMs);

    hwrlocal::FreeStylusNetPass net;
    net.Start(kData, "");
    const double pass = MedianMs(
        repeats, [] {}, [&] { net.Run(word.data(), static_cast<int32_t>(lastStrokeEnd / 2), 10); },
        ProcessCpuMs);
    std::printf("word     the last stroke of an English word in real time, with the network: %.2f "
                "ms (goal <= 5), read \"%s\"\n"
                "         the letter lattice alone: %.2f ms, read \"%s\"; ratio %.2f; the "
                "network's pass alone (%d output frames): %.2f ms\n",
                withNet, readWith.c_str(), alone, Utf8(lattice.best).c_str(), withNet / alone,
                net.output().frames(), pass);
}

}  // namespace

int main(int argc, char **argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::u16string text = u"中国人民大";
    std::vector<fw_test::CharStrokes> chars;
    std::vector<std::vector<int16_t>> alone;
    for (char16_t c : text) {
        chars.push_back(fw_test::Character(kInk, c));
        alone.push_back(fw_test::Line({chars.back()}, {}).data);
    }
    const fw_test::Composed line = fw_test::Line(chars, {25, 10, 40, 20});
    Session s;
    SingleEngine single;

    // line
    qFW_SetParam(s.handle, qFW_PARAM_SPLITMODE, qFW_SPLIT_LINE);
    const double lineMs = MedianMs(repeats, [] {}, [&] { s.Recognize(line.data, line.data.size()); });
    const int calls = s.handle->engineCalls;
    std::string singleText;
    const double singleMs = MedianMs(repeats, [&] { singleText.clear(); }, [&] {
        for (const auto &c : alone)
            singleText += Utf8(std::u16string(1, static_cast<char16_t>(single.Recognize(c))));
    });
    std::printf("line     five characters in one call: %.2f ms (goal <= 30), read \"%s\", %d "
                "character-engine calls\n"
                "         the character engine on the five alone: %.2f ms, read \"%s\"; ratio "
                "%.2f\n",
                lineMs, Utf8(s.best).c_str(), calls, singleMs, singleText.c_str(),
                lineMs / singleMs);

    // overlap
    const fw_test::Composed box = fw_test::Overlap({chars[0], chars[1], chars[2]}, {0, 3, -2});
    qFW_SetParam(s.handle, qFW_PARAM_SPLITMODE, qFW_SPLIT_OVERLAP);
    const double boxMs = MedianMs(repeats, [] {}, [&] { s.Recognize(box.data, box.data.size()); });
    std::printf("overlap  three characters in one box, one call: %.2f ms, read \"%s\", %d "
                "character-engine calls; ratio to the character engine on three alone %.2f\n",
                boxMs, Utf8(s.best).c_str(), s.handle->engineCalls, boxMs / (singleMs * 3 / 5));

    // stroke
    qFW_SetParam(s.handle, qFW_PARAM_SPLITMODE, qFW_SPLIT_LINE);
    qFW_SetParam(s.handle, qFW_PARAM_REALTIME, 1);
    size_t lastStrokeEnd = 0, beforeLast = 0;
    for (size_t i = 0; i + 1 < line.data.size(); i += 2) {
        if (hwr_point_ends_stroke(line.data[i], line.data[i + 1])) {
            beforeLast = lastStrokeEnd;
            lastStrokeEnd = i + 2;
        }
    }
    const double strokeMs = MedianMs(
        repeats,
        [&] {
            s.Forget();
            s.Recognize(line.data, beforeLast);
        },
        [&] { s.Recognize(line.data, lastStrokeEnd); });
    const int strokeCalls = s.handle->engineCalls;
    const double lastCharMs = MedianMs(repeats, [] {}, [&] { single.Recognize(alone.back()); });
    std::printf("stroke   the last stroke in real time: %.2f ms (goal <= 5), read \"%s\", %d "
                "character-engine calls\n"
                "         the character engine on the last character once: %.2f ms; ratio %.2f; "
                "against one call on the line %.2f\n",
                strokeMs, Utf8(s.best).c_str(), strokeCalls, lastCharMs, strokeMs / lastCharMs,
                strokeMs / lineMs);
    EnglishWord(repeats);
    return 0;
}
