/*
 * Maps a recogniser type to a newly allocated recogniser through a table of factory functions,
 * using the first entry whose type matches.
 */
#include "RecogFactory.h"

#include <new>

#include "HwrRecogFreeStylus.h"
#include "HwrRecogFreeStylusV7.h"
#include "HwrRecogGesture.h"
#include "HwrRecogLetter.h"
#include "vra_hwr.h"

namespace hwrlocal {

namespace {

template <typename Recogniser>
HwrRecogEngine *Make() {
    // nothrow new gives null instead of throwing when memory runs out.
    return new (std::nothrow) Recogniser();
}

// The recogniser of each type.
constexpr struct {
    RecogType type;
    HwrRecogEngine *(*make)();
} kRecognisers[] = {
    {kRecogLetter, Make<HwrRecogLetter>},
    {kRecogGesture, Make<HwrRecogGesture>},
    {kRecogFreeStylusV7, Make<HwrRecogFreeStylusV7>},
    {kRecogFreeStylus, Make<HwrRecogFreeStylus>},
};

}  // namespace

std::unique_ptr<HwrRecogEngine> CreateRecogniser(RecogType type, int *code) {
    *code = 0;
    for (const auto &entry : kRecognisers) {
        if (entry.type != type)
            continue;
        HwrRecogEngine *engine = entry.make();
        // An allocation failure returns null with HWR_ERR_NO_MEMORY; a type not in the table
        // returns null with HWR_ERR_NOT_SUPPORTED.
        if (!engine)
            *code = HWR_ERR_NO_MEMORY;
        return std::unique_ptr<HwrRecogEngine>(engine);
    }
    *code = HWR_ERR_NOT_SUPPORTED;
    return nullptr;
}

}  // namespace hwrlocal
