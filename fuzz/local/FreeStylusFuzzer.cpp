// Random strokes and call keys through the whole freestylus recogniser (the local plug-in's own
// entry points, its multi-character engine and the character engine under it) on the shipped
// resource sets. Byte 0 picks the session (Chinese, Chinese in real time, English words) and
// the call configuration; the rest are 16-bit little-endian values taken as (x, y) pairs,
// coordinates folded into 0..1023 (negative values pass unchanged, markers included). A real-time
// session gets the first half without the writing's end, then the rest with it, as a growing
// writing arrives. Writings are kept to 96 pairs: every stroke may start a character that the
// character engine reads over thousands of classes.
#include <cstdint>
#include <vector>

#include "ConfigAssistant.h"
#include "LocalPluginEntries.h"
#include "vra_hwr.h"

namespace {

fuzzlocal::LocalPlugin *plugin = nullptr;

const char *const kSessions[3] = {
    "capkey=hwr.local.freestylus,resPrefix=zh_",
    "capkey=hwr.local.freestylus,resPrefix=zh_,realtime=yes",
    "capkey=hwr.local.freestylus",
};
constexpr int kRealtime = 1;

const char *const kCalls[] = {
    "candnum=10,splitmode=line",
    "candnum=5,splitmode=overlap",
    "candnum=3,splitmode=single,fullhalf=half,dispcode=totraditional",
    "candnum=1,wordmode=capital,recogrange=number",
    "candnum=10,wordmode=initial,splitmode=overlap",
    "candnum=11",
    "splitmode=line",
    "candnum=4,recogrange=nosuch",
};

constexpr size_t kMaxValues = 192;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    plugin = fuzzlocal::LoadLocalPlugin("local_freestylus_fuzzer", kSessions);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    std::vector<int16_t> strokes = fuzzlocal::StrokeValues(data, size, 0x3FF, kMaxValues);
    const int pick = (mode & 3) % 3;
    const qvcommon::ConfigAssistant call =
        fuzzlocal::Parse(kCalls[(mode >> 2) % (sizeof kCalls / sizeof kCalls[0])]);
    const uint32_t session = plugin->sessions[pick];
    if (pick == kRealtime) {
        // The first half grows the writing; the rest closes it, so nothing is kept for the next
        // input.
        const size_t half = (strokes.size() / 2) & ~size_t{1};
        strokes.insert(strokes.begin() + half, {HWR_MARK_X, HWR_STROKE_END_Y});
        plugin->Recog(session, call, strokes.data(), half + 2);
        fuzzlocal::CloseWriting(&strokes);
        plugin->Recog(session, call, strokes.data() + half + 2, strokes.size() - half - 2);
        return 0;
    }
    if (mode & 0x80)
        fuzzlocal::CloseWriting(&strokes);
    plugin->Recog(session, call, strokes.data(), strokes.size());
    return 0;
}
