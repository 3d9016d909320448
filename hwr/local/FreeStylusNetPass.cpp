/*
 * Runs the network's pass over one writing. Start takes an engine handle from the shared helper, a
 * malloc'd session buffer and a session, in that order, and sets the session's callbacks and
 * settings. Any failure calls Stop, which releases whatever was taken. During Recognize, the
 * engine calls OnResult and OnOutput with this object as context, and these fill readings_ and
 * output_. Run first converts the kit's stroke data to the engine's point pairs.
 */
#include "FreeStylusNetPass.h"

#include <sys/stat.h>
#include <cstdlib>
#include <new>

#include "HwrFreeStylusV7Helper.h"
#include "LibraryContext.h"
#include "vra_hwr.h"

namespace hwrlocal {

namespace {

// True only for a regular file, so a directory of that name does not count.
bool FileExists(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool FreeStylusNetPass::SetHasNetwork(const std::string &resPrefix) {
    return FileExists(qvcommon::GetResPath(resPrefix, "english.main.dct")) &&
           FileExists(qvcommon::GetResPath(resPrefix, "english.additional.dct"));
}

bool FreeStylusNetPass::Start(const std::string &dataPath, const std::string &resPrefix) {
    // Calling Stop first lets Start be called again without leaking the previous session.
    Stop();
    HwrFreeStylusV7Helper &helper = HwrFreeStylusV7Helper::Instance();
    if (helper.InitVraEngineHandle(dataPath, resPrefix, engineHandle_) != 0)
        return false;
    // Set at once, so that Stop releases the handle even if a later step fails.
    haveEngine_ = true;
    const iWFS_Engine *engine = helper.Engine(engineHandle_);
    size_t size = 0;
    if (iWFS_Session_GetBufSize(engine, &size) != 0) {
        Stop();
        return false;
    }
    // Reserved address space mostly (sized for the largest writing the engine takes on); a
    // word touches a few megabytes of it.
    buffer_ = std::malloc(size);
    if (!buffer_ || iWFS_Session_Init(engine, buffer_, size, &session_) != 0) {
        // Cleared before Stop so that Uninit is never called on a session that Init did not set
        // up.
        session_ = nullptr;
        Stop();
        return false;
    }
    const iWFS_ResultFunction result = &FreeStylusNetPass::OnResult;
    const iWFS_OutputFunction output = &FreeStylusNetPass::OnOutput;
    // Each setting is passed by address, so the context pointer itself needs storage.
    void *self = this;
    uint8_t flags[36] = {};
    flags[3] = 1;  // letters of both cases: the network reads nothing else
    const int32_t line = 1;
    // The lattice and the network's own readings are fused here with weights tuned on the
    // word pass's results alone.
    const int32_t noLexicon = 0;
    // Any refused setting tears everything down and leaves nothing held.
    if (iWFS_Session_SetParam(session_, kWfsResultFunction, &result) != 0 ||
        iWFS_Session_SetParam(session_, kWfsResultContext, &self) != 0 ||
        iWFS_Session_SetParam(session_, kWfsOutputFunction, &output) != 0 ||
        iWFS_Session_SetParam(session_, kWfsOutputContext, &self) != 0 ||
        iWFS_Session_SetParam(session_, kWfsCharSet, flags) != 0 ||
        iWFS_Session_SetParam(session_, kWfsSplitMode, &line) != 0 ||
        iWFS_Session_SetParam(session_, kWfsLexiconPass, &noLexicon) != 0) {
        Stop();
        return false;
    }
    return true;
}

// Releases in reverse order: the session, then its buffer, then the engine handle. Results are
// cleared too.
void FreeStylusNetPass::Stop() {
    if (session_) {
        iWFS_Session_Uninit(session_);
        session_ = nullptr;
    }
    std::free(buffer_);
    buffer_ = nullptr;
    if (haveEngine_) {
        HwrFreeStylusV7Helper::Instance().ReleaseVraEngineHandle(engineHandle_);
        haveEngine_ = false;
    }
    readings_.clear();
    output_.Clear();
}

void FreeStylusNetPass::OnResult(void *context, const uint16_t *text, int length,
                                 float confidence) {
    auto *self = static_cast<FreeStylusNetPass *>(context);
    // Empty readings are skipped. If memory runs out, the reading is dropped without error.
    if (length <= 0)
        return;
    try {
        self->readings_.push_back(Reading{std::vector<uint16_t>(text, text + length), confidence});
    } catch (const std::bad_alloc &) {
    }
}

void FreeStylusNetPass::OnOutput(void *context, const iWFS_SegmentOutput *output) {
    auto *self = static_cast<FreeStylusNetPass *>(context);
    // The failure is only recorded here; Run checks it once Recognize returns.
    if (!self->output_.Append(*output))
        self->outputFailed_ = true;
}

bool FreeStylusNetPass::Run(const int16_t *points, int32_t count, int candidates) {
    // Clearing first means a failed run never leaves the previous writing's results behind.
    readings_.clear();
    output_.Clear();
    outputFailed_ = false;
    if (!session_ || !points || count < 1)
        return false;
    // The engine takes strict stroke data: no empty stroke, the last stroke ended, then the
    // writing's end and nothing after it.
    try {
        pairs_.clear();
        bool inStroke = false;
        for (int32_t i = 0; i < count; ++i) {
            const int16_t x = points[2 * i], y = points[2 * i + 1];
            // Points after the writing's end are ignored.
            if (hwr_point_ends_writing(x, y))
                break;
            if (hwr_point_ends_stroke(x, y)) {
                // A stroke end with no points before it, at the start or after another stroke end,
                // adds nothing, so no empty stroke reaches the engine.
                if (inStroke)
                    pairs_.insert(pairs_.end(), {HWR_MARK_X, HWR_STROKE_END_Y});
                inStroke = false;
                continue;
            }
            // A negative coordinate that is not a marker fails the whole run.
            if (x < 0 || y < 0)
                return false;
            pairs_.insert(pairs_.end(), {x, y});
            inStroke = true;
        }
        // Closes the last stroke when the data ends without a stroke-end marker.
        if (inStroke)
            pairs_.insert(pairs_.end(), {HWR_MARK_X, HWR_STROKE_END_Y});
        pairs_.insert(pairs_.end(), {HWR_MARK_X, HWR_WRITING_END_Y});
    } catch (const std::bad_alloc &) {
        return false;
    }
    const int32_t wanted = candidates;
    if (iWFS_Session_SetParam(session_, kWfsCandidates, &wanted) != 0)
        return false;
    const int code =
        iWFS_Session_Recognize(session_, pairs_.data(), static_cast<int>(pairs_.size() / 2));
    if (code != 0 || outputFailed_) {
        readings_.clear();
        output_.Clear();
        return false;
    }
    // A run that succeeds but gives no reading still returns false.
    return !readings_.empty();
}

}  // namespace hwrlocal
