// The local plug-in reached by its own entry points, for the fuzz targets that drive its
// recognisers without the front end: loaded once from QV_LOCAL_PLUGIN on the shipped resources
// (the kit's system library started quietly first), its sessions started at initialisation and
// stopped at exit (before the plug-in's own tables go). A plug-in that does not load, a session
// that does not start or a result with a candidate that is not whole aborts.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ConfigAssistant.h"
#include "PluginContract.h"
#include "vra_hwr.h"
#include "vra_sys.h"

namespace fuzzlocal {

struct LocalPlugin {
    VraHwrInitFunc init = nullptr;
    VraHwrStartSessionFunc start = nullptr;
    VraHwrRecogFunc recog = nullptr;
    VraHwrFreeRecogResultFunc free = nullptr;
    VraHwrStopSessionFunc stop = nullptr;
    uint32_t sessions[3] = {};

    // Recognises `values` stroke values (x, y counted apart) in `session` with the call keys of
    // `call`; every candidate must have its text, and its values when it counts any.
    void Recog(uint32_t session, const qvcommon::ConfigAssistant &call, const int16_t *strokes,
               size_t values) {
        HwrRecogResult result{};
        recog(session, &call, strokes, static_cast<uint32_t>(values * 2), &result);
        for (uint32_t i = 0; i < result.count; ++i) {
            const HwrRecogResultItem &item = result.items[i];
            if (!item.text || (item.value_count > 0 && !item.values))
                std::abort();
        }
        free(&result);
    }
};

inline qvcommon::ConfigAssistant Parse(const char *text) {
    qvcommon::ConfigAssistant c;
    c.ParseConfig(text);
    return c;
}

// The input after its first byte as 16-bit little-endian stroke values, at most `most` of them:
// a value that is not negative is masked with `fold`; negative ones (markers included) pass.
inline std::vector<int16_t> StrokeValues(const uint8_t *data, size_t size, uint16_t fold,
                                         size_t most = SIZE_MAX) {
    std::vector<int16_t> values;
    for (size_t i = 1; i + 1 < size && values.size() < most; i += 2) {
        int16_t v;
        std::memcpy(&v, data + i, 2);
        values.push_back(v < 0 ? v : static_cast<int16_t>(v & fold));
    }
    return values;
}

// Ends the last stroke and the writing, as a finished writing arrives.
inline void CloseWriting(std::vector<int16_t> *strokes) {
    strokes->insert(strokes->end(), {HWR_MARK_X, HWR_STROKE_END_Y, HWR_MARK_X, HWR_WRITING_END_Y});
}

template <typename F>
F Lookup(void *lib, const char *name, const char *who) {
    void *f = dlsym(lib, name);
    if (!f) {
        std::fprintf(stderr, "%s: %s missing\n", who, name);
        std::abort();
    }
    return reinterpret_cast<F>(f);
}

// Loads the plug-in and starts one session of each configuration; the result lives as long as
// the process.
inline LocalPlugin *LoadLocalPlugin(const char *who, const char *const (&sessions)[3]) {
    static LocalPlugin *plugin = nullptr;
    VRA_Init("loglevel=0,history=no");
    void *lib = dlopen(QV_LOCAL_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "%s: %s\n", who, dlerror());
        std::abort();
    }
    plugin = new LocalPlugin;
    plugin->init = Lookup<VraHwrInitFunc>(lib, "VraHwrInit", who);
    plugin->start = Lookup<VraHwrStartSessionFunc>(lib, "VraHwrStartSession", who);
    plugin->recog = Lookup<VraHwrRecogFunc>(lib, "VraHwrRecog", who);
    plugin->free = Lookup<VraHwrFreeRecogResultFunc>(lib, "VraHwrFreeRecogResult", who);
    plugin->stop = Lookup<VraHwrStopSessionFunc>(lib, "VraHwrStopSession", who);
    const qvcommon::ConfigAssistant init = Parse("datapath=" QV_SHIPPED_DATA_DIR);
    plugin->init(&init);
    for (int i = 0; i < 3; ++i) {
        const qvcommon::ConfigAssistant config = Parse(sessions[i]);
        if (plugin->start(&config, &plugin->sessions[i]) != 0) {
            std::fprintf(stderr, "%s: %s does not start\n", who, sessions[i]);
            std::abort();
        }
    }
    std::atexit([] {
        for (uint32_t &session : plugin->sessions)
            plugin->stop(&session);
    });
    return plugin;
}

}  // namespace fuzzlocal
