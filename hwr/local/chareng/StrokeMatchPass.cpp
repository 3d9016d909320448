/*
 * Rescores the template classifier's candidates with the stroke matcher. The writing is cut into
 * segments and turned into its point sequences once. Each candidate class with prototypes in the
 * sub-model is then compared with them, and its smallest prototype distance goes into out.
 */
#include "StrokeMatchPass.h"

#include <cstdlib>

#include "CharDictionary.h"
#include "StrokeMatcher.h"

namespace chareng {

bool MatchStrokes(EngineState &st, const int16_t *pairs, const CandidateList &a,
                  CandidateList *out) {
    out->count = 0;
    ScratchArray<Segment> segs(st.pool, kMaxSegments);
    ScratchArray<SegmentSequences> seqs(st.pool, 1);
    if (!segs || !seqs)
        return false;
    const int count = CutSegments(pairs, st.pool, segs.get());
    BuildSequences(segs.get(), count, seqs.get());
    const SegmentSequences &q = *seqs.get();
    const uint8_t *protos = st.sub.header + kSubHeaderBytes;
    for (int i = 0; i < a.count; ++i) {
        const uint32_t cls = a.item[i].cls;
        if (cls >= st.subIndexEntries)
            continue;
        // The class's index word holds flags that choose the sequence and an extra XY-swapped
        // pass, the offset of its first prototype, and how many prototypes follow back to back.
        const uint32_t e = ReadU32(st.sub.data + 4 * cls);
        if (e == kSubNoPrototypes)
            continue;
        const bool horizontal = (e & kSubUseHorizontal) != 0;
        const bool swapped = (e & kSubAlsoSwapped) != 0;
        const uint8_t(*seq)[2] = horizontal ? q.h : q.s;
        const int ns = horizontal ? q.hCount : q.sCount;
        if (ns == 0)
            continue;
        const uint8_t *p = protos + (e & kSubOffsetMask);
        const uint32_t n = (e >> kSubCountShift) & kSubCountMask;
        int32_t best = -1;
        for (uint32_t k = 0; k < n; ++k) {
            const int np = p[0];
            // Only prototypes within 10 points of the sequence's length are compared (ns 20 allows
            // 10..30), but p still steps past every one.
            if (std::abs(np - ns) < 11) {
                for (int pass = 0; pass < (swapped ? 2 : 1); ++pass) {
                    const int32_t d = PrototypeDistance(seq, ns, p, pass == 1);
                    if (d >= 0 && (best < 0 || d < best))
                        best = d;
                }
            }
            p += PrototypeBytes(np);
        }
        if (best >= 0 && best < 65535)
            out->Insert(cls, best);
    }
    return true;
}

}  // namespace chareng
