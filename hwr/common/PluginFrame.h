// The plug-in frame: the fourteen entry points of a kit plug-in over one engine class. A plug-in
// writes its engine (derived from RecogEngineInterface) with the request members it offers and
// declares the library in one line:
//
//     QV_HWR_PLUGIN(HwrLocalEngine, QV_TAG_LOCAL)
//
// Request members the frame forwards to when the engine has them (others answer 22):
//     int Recog(const int16_t *strokes, uint32_t length, const ConfigAssistant &config,
//               HwrRecogResult *result);
//     int ConfirmResult(const HwrConfirmItem *item);
//     int GetAssociateWords(const ConfigAssistant &config, const char *words,
//                           HwrAssociateResult *result);
//     int AssociateAdjustWords(const ConfigAssistant &config, const char *words);
//     int GetPinyin(const ConfigAssistant &config, const char *word, HwrPinyinResult *result);
//     int GetPenScript(const ConfigAssistant &config, int32_t x, int32_t y,
//                      HwrPenScriptResult *result);
// Optional static hooks:
//     static int LibraryInit(const ConfigAssistant &initConfig);  // after datapath/fileflag
//     static int LibraryRelease();                                // from VraHwrRelease
//     static void LogStartFailure(int code);                      // a failed engine start
// Results are filled with the helpers of PluginResults.h; the frame's free entry points free them.
#pragma once

#include <concepts>
#include <cstdint>
#include <new>

#include "ConfigAssistant.h"
#include "HandleTable.h"
#include "HwrLog.h"
#include "LibraryContext.h"
#include "PluginContract.h"
#include "PluginResults.h"

namespace qvcommon {

// What an engine class may offer; the frame forwards to what it finds.
template <class E>
concept OffersRecog = requires(E &e, const int16_t *s, uint32_t n, const ConfigAssistant &c,
                               HwrRecogResult *r) {
    { e.Recog(s, n, c, r) } -> std::convertible_to<int>;
};
// Each concept checks only that the call compiles with these argument types and yields something
// convertible to int; the frame uses them to choose a forwarding branch at compile time.
template <class E>
concept OffersConfirm = requires(E &e, const HwrConfirmItem *i) {
    { e.ConfirmResult(i) } -> std::convertible_to<int>;
};
template <class E>
concept OffersAssociate = requires(E &e, const ConfigAssistant &c, const char *w,
                                   HwrAssociateResult *r) {
    { e.GetAssociateWords(c, w, r) } -> std::convertible_to<int>;
};
template <class E>
concept OffersAdjust = requires(E &e, const ConfigAssistant &c, const char *w) {
    { e.AssociateAdjustWords(c, w) } -> std::convertible_to<int>;
};
template <class E>
concept OffersPinyin = requires(E &e, const ConfigAssistant &c, const char *w, HwrPinyinResult *r) {
    { e.GetPinyin(c, w, r) } -> std::convertible_to<int>;
};
// Both coordinates are int32_t, so passing x twice checks the same signature as a call with x and
// y.
template <class E>
concept OffersPenScript = requires(E &e, const ConfigAssistant &c, int32_t x,
                                   HwrPenScriptResult *r) {
    { e.GetPenScript(c, x, x, r) } -> std::convertible_to<int>;
};
template <class E>
concept HasLibraryInit = requires(const ConfigAssistant &c) {
    { E::LibraryInit(c) } -> std::convertible_to<int>;
};
template <class E>
concept HasLibraryRelease = requires {
    { E::LibraryRelease() } -> std::convertible_to<int>;
};
// Any return type is accepted, since the frame ignores what the hook returns.
template <class E>
concept HasStartFailureLog = requires(int code) {
    E::LogStartFailure(code);
};

// Every member is static, so the state of an instantiation lives in its function-local statics,
// one set per engine class and so one per plug-in library.
template <class Engine>
struct PluginFrame {
    // The live engines of the library; their handles are what the front end holds.
    static HandleTable<Engine> &Engines() {
        // A function-local static is built on first use, and its initialisation is thread-safe
        // since C++11.
        static HandleTable<Engine> table;
        return table;
    }

    // Nothing throws across the plug-in boundary.
    template <class F>
    static int Guarded(F &&f) {
        // Every exception from f becomes a code, HWR_ERR_NO_MEMORY for a failed allocation and
        // HWR_ERR_ENGINE for anything else, so the C entry points only ever return an int.
        try {
            return f();
        } catch (const std::bad_alloc &) {
            return HWR_ERR_NO_MEMORY;
        } catch (...) {
            return HWR_ERR_ENGINE;
        }
    }

    static const ConfigAssistant &OrEmpty(const ConfigAssistant *config) {
        // A null config is read as this shared empty one, so engines always receive a reference.
        static const ConfigAssistant empty;
        return config ? *config : empty;
    }

    static int Init(const char *tag, const ConfigAssistant *initConfig) {
        QV_TRACE(tag, "VraHwrInit");
        return Guarded([&] {
            const ConfigAssistant &c = OrEmpty(initConfig);
            // The library context is configured before the engine's LibraryInit hook runs, so the
            // hook finds it already set up.
            LibraryContext::Instance().Configure(c);
            // if constexpr drops the hook call for an engine without LibraryInit, which then
            // answers 0.
            if constexpr (HasLibraryInit<Engine>) {
                return Engine::LibraryInit(c);
            }
            return 0;
        });
    }

    static int Release(const char *tag) {
        QV_TRACE(tag, "VraHwrRelease");
        return Guarded([&] {
            // Engines whose stop failed are still here; the library goes away after this.
            for (Engine *e : Engines().RemoveAll())
                delete e;
            // The hook runs only after every remaining engine has been deleted; none of them is
            // stopped first.
            if constexpr (HasLibraryRelease<Engine>) {
                return Engine::LibraryRelease();
            }
            return 0;
        });
    }

    static int StartSession(const char *tag, const ConfigAssistant *config, uint32_t *handle) {
        QV_TRACE(tag, "VraHwrStartSession");
        // A null handle pointer is refused before any engine is made.
        if (!handle)
            return HWR_ERR_INVALID_ARG;
        return Guarded([&] {
            // nothrow new gives null instead of throwing, so this failure is logged and reported
            // here rather than by Guarded.
            Engine *engine = new (std::nothrow) Engine();
            if (!engine) {
                // The fixed text of every plug-in library, the local and association ones included.
                QV_LOG_FAIL(tag, "VraHwrStartSession", " create cloud engine failed");
                // The cast keeps every return of the lambda the same type so its int return type
                // can be deduced; the same holds for the other casts in these lambdas.
                return static_cast<int>(HWR_ERR_NO_MEMORY);
            }
            // The engine is started before it is registered, so a failed start never gets a
            // handle.
            int code = engine->StartSession(OrEmpty(config));
            if (code != 0) {
                if constexpr (HasStartFailureLog<Engine>) {
                    // The engine's own log hook runs before the engine is deleted.
                    Engine::LogStartFailure(code);
                }
                delete engine;
                return code;
            }
            // Add gives 0 when the engine cannot be registered; the started session is then
            // stopped and the engine deleted so nothing is left behind, and *handle is written
            // only on success.
            uint32_t h = Engines().Add(engine);
            if (h == 0) {
                engine->StopSession();
                delete engine;
                return static_cast<int>(HWR_ERR_TOO_MANY_SESSIONS);
            }
            *handle = h;
            return 0;
        });
    }

    static int StopSession(const char *tag, uint32_t *handle) {
        QV_TRACE(tag, "VraHwrStopSession");
        if (!handle)
            return HWR_ERR_INVALID_ARG;
        return Guarded([&] {
            Engine *engine = Engines().Get(*handle);
            if (!engine)
                return static_cast<int>(HWR_ERR_NO_SESSION);
            int code = engine->StopSession();
            if (code != 0)
                return code;  // the engine stays and the handle stays usable
            // The engine leaves the table before it is deleted, so the table never holds a freed
            // pointer; the caller's handle is then zeroed.
            Engines().Remove(*handle);
            delete engine;
            *handle = 0;
            return 0;
        });
    }

    // One request entry point: its trace, then, when the engine offers the request, the argument
    // check (1), the engine behind `handle` (16 when there is none) and `call` on it; 22 when the
    // engine does not offer it.
    template <bool Offered, class Call>
    static int Forward(const char *tag, const char *name, uint32_t handle, bool argumentsValid,
                       Call &&call) {
        // The trace is written even for a request the engine does not offer.
        QV_TRACE(tag, name);
        // call is a generic lambda, so its body, which names the engine member, is instantiated
        // only in this branch; an engine without the member still compiles and answers
        // HWR_ERR_NOT_SUPPORTED.
        if constexpr (Offered) {
            // The argument check comes before the handle lookup, so bad arguments together with an
            // unknown handle report the argument error.
            if (!argumentsValid)
                return HWR_ERR_INVALID_ARG;
            return Guarded([&] {
                Engine *engine = Engines().Get(handle);
                if (!engine)
                    return static_cast<int>(HWR_ERR_NO_SESSION);
                // The engine's result is cast to int, as the concepts only require it to convert.
                return static_cast<int>(call(*engine));
            });
        } else {
            return HWR_ERR_NOT_SUPPORTED;
        }
    }

    static int Recog(const char *tag, uint32_t handle, const ConfigAssistant *config,
                     const int16_t *strokes, uint32_t length, HwrRecogResult *result) {
        // strokes and result must be non-null; length is passed through unchecked and a null
        // config becomes the empty one.
        return Forward<OffersRecog<Engine>>(
            tag, "VraHwrRecog", handle, strokes && result,
            [&](auto &e) { return e.Recog(strokes, length, OrEmpty(config), result); });
    }

    static int ConfirmResult(const char *tag, uint32_t handle, const HwrConfirmItem *item) {
        // Only the item pointer is checked; a confirmation gets no config.
        return Forward<OffersConfirm<Engine>>(tag, "VraHwrConfirmResult", handle, item != nullptr,
                                              [&](auto &e) { return e.ConfirmResult(item); });
    }

    static int GetAssociateWords(const char *tag, uint32_t handle, const ConfigAssistant *config,
                                 const char *words, HwrAssociateResult *result) {
        // Both the words and the result record must be non-null.
        return Forward<OffersAssociate<Engine>>(
            tag, "VraHwrGetAssociateWords", handle, words && result,
            [&](auto &e) { return e.GetAssociateWords(OrEmpty(config), words, result); });
    }

    static int AssociateAdjustWords(const char *tag, uint32_t handle, const ConfigAssistant *config,
                                    const char *words) {
        // Adjusting has no result record, so only words is checked.
        return Forward<OffersAdjust<Engine>>(
            tag, "VraHwrAssociateAdjustWords", handle, words != nullptr,
            [&](auto &e) { return e.AssociateAdjustWords(OrEmpty(config), words); });
    }

    static int GetPinyin(const char *tag, uint32_t handle, const ConfigAssistant *config,
                         const char *word, HwrPinyinResult *result) {
        // Both the word and the result record must be non-null.
        return Forward<OffersPinyin<Engine>>(
            tag, "VraHwrGetPinyin", handle, word && result,
            [&](auto &e) { return e.GetPinyin(OrEmpty(config), word, result); });
    }

    static int GetPenScript(const char *tag, uint32_t handle, const ConfigAssistant *config,
                            int32_t x, int32_t y, HwrPenScriptResult *result) {
        // The coordinates are passed as given; only the result record is checked.
        return Forward<OffersPenScript<Engine>>(
            tag, "VraHwrGetPenscript", handle, result != nullptr,
            [&](auto &e) { return e.GetPenScript(OrEmpty(config), x, y, result); });
    }

    // Shared by the four free entry points: a trace, a null check, then the record's free helper;
    // the answer is 0 whenever the record is non-null.
    template <class Record, class Free>
    static int FreeResult(const char *tag, const char *name, Record *result, Free free) {
        QV_TRACE(tag, name);
        // A null record is reported as an invalid argument and nothing is freed.
        if (!result)
            return HWR_ERR_INVALID_ARG;
        free(result);
        return 0;
    }
};

}  // namespace qvcommon

// extern "C" keeps the entry point names unmangled and default visibility exports them even when
// the library is built with hidden symbols, so the front end can look them up by name.
#define QV_HWR_EXPORT extern "C" __attribute__((visibility("default")))

// Defines the fourteen exported entry points of a plug-in library over `EngineType`, logging with
// `tag` (QV_TAG_LOCAL, QV_TAG_CLOUD, QV_TAG_ASSOCIATE).
#define QV_HWR_PLUGIN(EngineType, tag)                                                             \
    using QvPluginFrame = ::qvcommon::PluginFrame<EngineType>;                                     \
    QV_HWR_EXPORT int VraHwrInit(const ::qvcommon::ConfigAssistant *c) {                           \
        return QvPluginFrame::Init(tag, c);                                                        \
    }                                                                                              \
    QV_HWR_EXPORT int VraHwrRelease() {                                                            \
        return QvPluginFrame::Release(tag);                                                        \
    }                                                                                              \
    QV_HWR_EXPORT int VraHwrStartSession(const ::qvcommon::ConfigAssistant *c, uint32_t *h) {      \
        return QvPluginFrame::StartSession(tag, c, h);                                             \
    }                                                                                              \
    QV_HWR_EXPORT int VraHwrStopSession(uint32_t *h) {                                             \
        return QvPluginFrame::StopSession(tag, h);                                                 \
    }                                                                                              \
    QV_HWR_EXPORT int VraHwrRecog(uint32_t h, const ::qvcommon::ConfigAssistant *c,                \
                                  const int16_t *s, uint32_t n, HwrRecogResult *r) {               \
        return QvPluginFrame::Recog(tag, h, c, s, n, r);                                           \
    }                                                                                              \
    QV_HWR_EXPORT int VraHwrFreeRecogResult(HwrRecogResult *r) {                                   \
        return QvPluginFrame::FreeResult(tag, "VraHwrFreeRecogResult", r, [](HwrRecogResult *x) {  \
            ::qvcommon::FreeRecogResult(x);                                                        \
        });                                                                                        \
    }                                                                                              \
    QV_HWR_EXPORT int VraHwrConfirmResult(uint32_t h, const HwrConfirmItem *i) {                   \
        return QvPluginFrame::ConfirmResult(tag, h, i);                                            \
    }                                                                                              \
    QV_HWR_EXPORT int VraHwrGetAssociateWords(uint32_t h, const ::qvcommon::ConfigAssistant *c,    \
                                              const char *w, HwrAssociateResult *r) {              \
        return QvPluginFrame::GetAssociateWords(tag, h, c, w, r);                                  \
    }                                                                                              \
    QV_HWR_EXPORT int VraHwrAssociateAdjustWords(uint32_t h, const ::qvcommon::ConfigAssistant *c, \
                                                 const char *w) {                                  \
        return QvPluginFrame::AssociateAdjustWords(tag, h, c, w);                                  \
    }                                                                                              \
    QV_HWR_EXPORT int VraHwrFreeAssociateResult(HwrAssociateResult *r) {                           \
        return QvPluginFrame::FreeResult(                                                          \
            tag, "VraHwrFreeAssociateResult", r,                                                   \
            [](HwrAssociateResult *x) { ::qvcommon::FreeTextResult(x); });                         \
    }                                                                                              \
    QV_HWR_EXPORT int VraHwrGetPinyin(uint32_t h, const ::qvcommon::ConfigAssistant *c,            \
                                      const char *w, HwrPinyinResult *r) {                         \
        return QvPluginFrame::GetPinyin(tag, h, c, w, r);                                          \
    }                                                                                              \
    QV_HWR_EXPORT int VraHwrFreePinyinResult(HwrPinyinResult *r) {                                 \
        return QvPluginFrame::FreeResult(                                                          \
            tag, "VraHwrFreePinyinResult", r,                                                      \
            [](HwrPinyinResult *x) { ::qvcommon::FreeTextResult(x); });                            \
    }                                                                                              \
    QV_HWR_EXPORT int VraHwrGetPenscript(uint32_t h, const ::qvcommon::ConfigAssistant *c,         \
                                         int32_t x, int32_t y, HwrPenScriptResult *r) {            \
        return QvPluginFrame::GetPenScript(tag, h, c, x, y, r);                                    \
    }                                                                                              \
    QV_HWR_EXPORT int VraHwrFreePenscriptResult(HwrPenScriptResult *r) {                           \
        return QvPluginFrame::FreeResult(                                                          \
            tag, "VraHwrFreePenscriptResult", r,                                                   \
            [](HwrPenScriptResult *x) { ::qvcommon::FreePenScriptResult(x); });                    \
    }                                                                                              \
    static_assert(true, "")
