// Random strokes and call keys through the whole letter and gesture recognisers, by the local
// plug-in's own entry points (no front end checks the data first), on the shipped dictionaries.
// Input: byte 0 picks the session (Latin, Chinese, gestures), the call configuration and
// whether the writing is closed with the end markers; the rest are 16-bit little-endian values
// taken as (x, y) pairs, coordinates folded into 0..4095 unless bit 7 of byte 0 keeps them whole
// (negative values always pass unchanged, markers included).
#include <cstdint>
#include <vector>

#include "ConfigAssistant.h"
#include "LocalPluginEntries.h"
#include "vra_hwr.h"

namespace {

fuzzlocal::LocalPlugin *plugin = nullptr;

const char *const kSessions[3] = {
    "capkey=hwr.local.letter",
    "capkey=hwr.local.letter,resPrefix=zh_",
    "capkey=hwr.local.gesture",
};

constexpr size_t kSlantCall = 3;
const char *const kCalls[] = {
    "candnum=10",
    "candnum=50,fullhalf=half,dispcode=totraditional",
    "candnum=3,recogrange=number+upper",
    "candnum=10,openslant=yes",
    "candnum=7,recogrange=gb,dispcode=tosimplified",
    "candnum=10,sublang=english,recogrange=all",
    "recogrange=nosuch",
    "candnum=-5",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    plugin = fuzzlocal::LoadLocalPlugin("letter_recog_fuzzer", kSessions);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    std::vector<int16_t> strokes =
        fuzzlocal::StrokeValues(data, size, mode & 0x80 ? 0xFFFF : 0xFFF);
    if (mode & 0x40)
        fuzzlocal::CloseWriting(&strokes);
    const size_t callIndex = (mode >> 2) % (sizeof kCalls / sizeof kCalls[0]);
    const qvcommon::ConfigAssistant call = fuzzlocal::Parse(kCalls[callIndex]);
    // Eight slanted passes over the 3,849 Chinese classes are too slow for a fuzzer: the
    // rotations run on the small dictionaries.
    size_t pick = (mode & 3) % 3;
    if (callIndex == kSlantCall && pick == 1)
        pick = 0;
    plugin->Recog(plugin->sessions[pick], call, strokes.data(), strokes.size());
    return 0;
}
