// The local plug-in reached by its own entry points, for the fuzz targets that drive its
// recognisers without the front end: loaded once from QV_LOCAL_PLUGIN on the shipped resources,
// its sessions started at initialisation and stopped at exit (before the plug-in's own tables
// go). A plug-in that does not load or a session that does not start aborts, naming the target.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ConfigAssistant.h"
#include "PluginContract.h"

namespace fuzzlocal {

struct LocalPlugin {
    VraHwrInitFunc init = nullptr;
    VraHwrStartSessionFunc start = nullptr;
    VraHwrRecogFunc recog = nullptr;
    VraHwrFreeRecogResultFunc free = nullptr;
    VraHwrStopSessionFunc stop = nullptr;
    uint32_t sessions[3] = {};
};

inline qvcommon::ConfigAssistant Parse(const char *text) {
    qvcommon::ConfigAssistant c;
    c.ParseConfig(text);
    return c;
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
