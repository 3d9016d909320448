/*
 * Builds the byte image of a character dictionary from a DictionarySpec. WriteDictionary packs the
 * per-class code tables, the optional stroke-matcher prototypes with their index, the optional
 * main model with its template groups and projection weights, and an optional sublanguage table.
 * It then writes each part's size into a fixed header and appends the parts in that order.
 * TemplateGroup objects collect their group's bytes and class count beforehand through
 * AddMqdfClass, AddIndexed or AddMulti, and WriteDictionary copies these into the main header.
 * Malformed input throws std::invalid_argument.
 */
#include "CharDictionaryWriter.h"

#include <stdexcept>

#include "StrokeMatcher.h"
#include "hwrbase/LittleEndian.h"

namespace chartrain {

using namespace chareng;

void TemplateGroup::AddMqdfClass(const std::vector<MqdfRecord> &records) {
    // A class must have at least one record, and a group of type kGroupMqdf allows exactly one;
    // other types may chain several.
    if (records.empty() || (type == kGroupMqdf && records.size() != 1))
        throw std::invalid_argument("a type 0 class has exactly one record");
    for (size_t r = 0; r < records.size(); ++r) {
        const MqdfRecord &rec = records[r];
        if (rec.lambdas.size() != rec.vectors.size())
            throw std::invalid_argument("one eigenvalue per eigenvector");
        // The low bits carry the record's constant and the bits from kRecordKindShift its kind,
        // each masked so that neither spills into the other.
        uint16_t header = static_cast<uint16_t>((rec.constant & kRecordConstMask) |
                                                ((rec.kind & kRecordKindMask) << kRecordKindShift));
        // Every record but the last sets the more flag, which is how a reader finds the end of the
        // class's chain.
        if (r + 1 < records.size())
            header |= kRecordMoreFlag;
        hwrbase::AppendU16(&bytes, header);
        // Each record is laid out as: header, the mean bytes as given, one u16 per eigenvalue,
        // then each eigenvector's int8 values as bytes.
        bytes.insert(bytes.end(), rec.mean.begin(), rec.mean.end());
        for (uint16_t l : rec.lambdas)
            hwrbase::AppendU16(&bytes, l);
        for (const auto &v : rec.vectors)
            for (int8_t c : v)
                bytes.push_back(static_cast<uint8_t>(c));
    }
    ++classCount;
}

void TemplateGroup::AddIndexed(uint16_t cls, const std::vector<uint8_t> &mean) {
    // Unlike AddMqdfClass, this method and AddMulti set the group's type themselves.
    type = kGroupIndexed;
    hwrbase::AppendU16(&bytes, cls);
    bytes.insert(bytes.end(), mean.begin(), mean.end());
}

void TemplateGroup::AddMulti(const std::vector<std::vector<uint8_t>> &templates) {
    type = kGroupMulti;
    // A count of templates, then each template's bytes back to back.
    hwrbase::AppendU16(&bytes, static_cast<uint16_t>(templates.size()));
    for (const auto &t : templates)
        bytes.insert(bytes.end(), t.begin(), t.end());
    ++classCount;
}

namespace {

// The projection's byte size for each supported D. Any other D throws, even when the spec has no
// main model, because WriteDictionary asks for this size unconditionally.
uint32_t ProjectionBytes(int dim) {
    switch (dim) {
        case 32:
            return kProjectionBytesD32;
        case 64:
            return kProjectionBytesD64;
        case 96:
            return kProjectionBytesD96;
        default:
            throw std::invalid_argument("D must be 32, 64 or 96");
    }
}

std::vector<uint8_t> Codes(const std::vector<uint16_t> &codes) {
    std::vector<uint8_t> out;
    for (uint16_t c : codes)
        hwrbase::AppendU16(&out, c);
    return out;
}

}  // namespace

std::vector<uint8_t> WriteDictionary(const DictionarySpec &spec) {
    const size_t classes = spec.codes.size();
    // T0, T2 and T3 must each be either empty or hold one entry per code in T1, so 3 codes with 2
    // calibration pairs throws.
    auto checkSize = [classes](size_t n, const char *what) {
        if (n != 0 && n != classes)
            throw std::invalid_argument(std::string(what) + " needs one entry per class");
    };
    checkSize(spec.altTraditional.size(), "T2");
    checkSize(spec.altSimplified.size(), "T3");
    checkSize(spec.calibration.size(), "T0");

    std::vector<uint8_t> t0;
    // Each calibration pair becomes two u16 values.
    for (auto [a, b] : spec.calibration) {
        hwrbase::AppendU16(&t0, static_cast<uint16_t>(a));
        hwrbase::AppendU16(&t0, static_cast<uint16_t>(b));
    }
    const std::vector<uint8_t> t1 = Codes(spec.codes), t2 = Codes(spec.altTraditional),
                               t3 = Codes(spec.altSimplified);

    std::vector<uint8_t> subHeader, subIndex;
    if (!spec.subModel.empty()) {
        // The sub-header starts as kSubHeaderBytes of zeros with the prototypes appended after it,
        // so a class's offset counts from the end of those zeros.
        subHeader.assign(kSubHeaderBytes, 0);
        for (const SubModelClass &c : spec.subModel) {
            if (c.prototypes.empty()) {
                // A class without prototypes gets the kSubNoPrototypes marker in place of an
                // offset, and nothing is appended for it.
                hwrbase::AppendU32(&subIndex, kSubNoPrototypes);
                continue;
            }
            // Offset and count share one u32: the offset sits in the bits of kSubOffsetMask, the
            // count starts at kSubCountShift, and the two flag bits are added on top.
            const size_t offset = subHeader.size() - kSubHeaderBytes;
            if (offset > kSubOffsetMask || c.prototypes.size() > kSubCountMask)
                throw std::invalid_argument("stroke-matcher model too large");
            uint32_t entry = static_cast<uint32_t>(offset) |
                             (static_cast<uint32_t>(c.prototypes.size()) << kSubCountShift);
            if (c.useHorizontal)
                entry |= kSubUseHorizontal;
            if (c.alsoSwapped)
                entry |= kSubAlsoSwapped;
            hwrbase::AppendU32(&subIndex, entry);
            for (const Prototype &p : c.prototypes) {
                if (p.points.size() > 255)
                    throw std::invalid_argument("prototype of more than 255 points");
                std::vector<uint8_t> packed(PrototypeBytes(static_cast<int>(p.points.size())));
                // The points are laid out as consecutive x, y byte pairs, the array of pairs that
                // PackPrototype reads.
                std::vector<uint8_t> flat;
                for (auto pt : p.points) {
                    flat.push_back(pt[0]);
                    flat.push_back(pt[1]);
                }
                PackPrototype(reinterpret_cast<const uint8_t(*)[2]>(flat.data()),
                              static_cast<int>(p.points.size()), packed.data());
                subHeader.insert(subHeader.end(), packed.begin(), packed.end());
            }
        }
    }

    std::vector<uint8_t> mainHeader, projection;
    uint32_t projectionBytes = ProjectionBytes(spec.dim);
    if (spec.hasMain) {
        // The fixed fields come first, then the groups' bytes in group order. Their sizes and
        // counts are recorded in the fixed fields, which is what lets a reader split them apart.
        mainHeader.assign(kMainHeaderBytes, 0);
        mainHeader[0] = 'Q';
        mainHeader[1] = 'V';
        mainHeader[2] = 'C';
        mainHeader[3] = 'E';
        mainHeader[kMainOffSecondFeatureMode] = spec.secondFeatureMode;
        hwrbase::PutU32(&mainHeader[kMainOffDivisor], static_cast<uint32_t>(spec.divisor));
        hwrbase::PutU32(&mainHeader[kMainOffDim], static_cast<uint32_t>(spec.dim));
        hwrbase::PutU32(&mainHeader[kMainOffRawCount], kRawFeatureCount);
        for (int g = 0; g < kGroupCount; ++g) {
            const TemplateGroup &grp = spec.groups[g];
            hwrbase::PutU32(&mainHeader[kMainOffGroupSizes + 4 * g],
                            static_cast<uint32_t>(grp.bytes.size()));
            hwrbase::PutU16(&mainHeader[kMainOffGroupCounts + 2 * g], grp.classCount);
            mainHeader[kMainOffGroupTypes + g] = grp.type;
        }
        for (int k = 0; k < kKindCount; ++k) {
            hwrbase::PutU16(&mainHeader[kMainOffDelta + 2 * k], spec.delta[k]);
            mainHeader[kMainOffEigenCounts + k] = spec.eigenCounts[k];
        }
        for (const TemplateGroup &grp : spec.groups)
            mainHeader.insert(mainHeader.end(), grp.bytes.begin(), grp.bytes.end());
        // Checked after the groups are copied. Each weight is stored as its int16 bit pattern in a
        // u16.
        if (spec.projection.size() != static_cast<size_t>(kRawFeatureCount) * spec.dim)
            throw std::invalid_argument("projection needs 2944 x D weights");
        for (int16_t w : spec.projection)
            hwrbase::AppendU16(&projection, static_cast<uint16_t>(w));
    }

    // The header words hold each part's byte size, in the same order the parts follow the header.
    std::vector<uint8_t> out(kHeaderBytes, 0);
    hwrbase::PutU32(&out[4 * kWordCalibration], static_cast<uint32_t>(t0.size()));
    hwrbase::PutU32(&out[4 * kWordCodes], static_cast<uint32_t>(t1.size()));
    hwrbase::PutU32(&out[4 * kWordAltTraditional], static_cast<uint32_t>(t2.size()));
    hwrbase::PutU32(&out[4 * kWordAltSimplified], static_cast<uint32_t>(t3.size()));
    hwrbase::PutU32(&out[4 * kWordSubHeader], static_cast<uint32_t>(subHeader.size()));
    hwrbase::PutU32(&out[4 * kWordSubIndex], static_cast<uint32_t>(subIndex.size()));
    hwrbase::PutU32(&out[4 * kWordMainHeader], static_cast<uint32_t>(mainHeader.size()));
    hwrbase::PutU32(&out[4 * kWordProjection], projectionBytes);
    // This word is a flag, not a size: the sublanguage table has no size word of its own and comes
    // last.
    hwrbase::PutU32(&out[4 * kWordSublang], spec.hasSublang ? 1u : 0u);
    const std::vector<uint8_t> *parts[] = {&t0,        &t1,       &t2,         &t3,
                                           &subHeader, &subIndex, &mainHeader, &projection};
    for (const auto *part : parts)
        out.insert(out.end(), part->begin(), part->end());
    if (spec.hasSublang) {
        // An entry count, then each entry as its length followed by its u16 codes.
        hwrbase::AppendU16(&out, static_cast<uint16_t>(spec.sublang.size()));
        for (const auto &entry : spec.sublang) {
            hwrbase::AppendU16(&out, static_cast<uint16_t>(entry.size()));
            for (uint16_t c : entry)
                hwrbase::AppendU16(&out, c);
        }
    }
    return out;
}

}  // namespace chartrain
