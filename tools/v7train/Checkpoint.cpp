/*
 * Writes and reads the training state file and the engine's weight sections as little-endian byte
 * images. SaveCheckpoint lays out the header, then three float arrays the length of the
 * parameters, and hands the whole buffer to a replacing write. LoadCheckpoint checks the magic,
 * the parameter count against the network's layout and the length before decoding into a local
 * state, so the caller's state changes only when every check passes. ReadEngineWeights takes a
 * bare section or section 1 of a sectioned resource. The local helpers build 64-bit values from
 * two 32-bit words, low word first.
 */
#include "Checkpoint.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "SectionedResource.h"
#include "WeightLayout.h"
#include "hwrbase/FileContents.h"
#include "hwrbase/LittleEndian.h"
#include "hwrbase/ReplacingFile.h"

namespace v7train {
namespace {

// Magic 4 + count 8 + 15 means and 15 scales of 4 bytes (120) + next sample, step, best CER and
// seconds at 8 bytes each (32) = 164 bytes.
constexpr size_t kHeaderBytes = 4 + 8 + 2 * kFrameInputs * 4 + 8 + 8 + 8 + 8;

// The bit pattern is copied with memcpy, so the float reads back bit for bit, NaN and infinities
// included.
void AppendFloat(std::vector<uint8_t> *out, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    hwrbase::AppendU32(out, u);
}

// Low word first, the order ReadU64 expects.
void AppendU64(std::vector<uint8_t> *out, uint64_t v) {
    hwrbase::AppendU32(out, static_cast<uint32_t>(v));
    hwrbase::AppendU32(out, static_cast<uint32_t>(v >> 32));
}

void AppendDouble(std::vector<uint8_t> *out, double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    AppendU64(out, u);
}

float ReadFloat(const uint8_t *p) {
    const uint32_t u = hwrbase::ReadU32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

uint64_t ReadU64(const uint8_t *p) {
    return hwrbase::ReadU32(p) | uint64_t(hwrbase::ReadU32(p + 4)) << 32;
}

double ReadDouble(const uint8_t *p) {
    const uint64_t u = ReadU64(p);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

// True only when the whole file was replaced; otherwise *error gets the failure described for
// `path`.
bool Replace(const std::string &path, const std::vector<uint8_t> &bytes, std::string *error) {
    hwrbase::ReplaceFailure failure;
    if (hwrbase::ReplaceFileContents(
            path, std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()),
            &failure))
        return true;
    *error = failure.Describe(path);
    return false;
}

}  // namespace

bool SaveCheckpoint(const std::string &path, const TrainingState &state, std::string *error) {
    const size_t n = state.params.size();
    std::vector<uint8_t> out;
    out.reserve(kHeaderBytes + 3 * n * 4);
    hwrbase::AppendU32(&out, kCheckpointMagic);
    AppendU64(&out, n);
    for (float mean : state.norm.mean)
        AppendFloat(&out, mean);
    for (float scale : state.norm.scale)
        AppendFloat(&out, scale);
    AppendU64(&out, state.nextSample);
    AppendU64(&out, state.step);
    AppendDouble(&out, state.bestCer);
    AppendDouble(&out, state.seconds);
    // A moment vector shorter than the parameters, such as an empty one, is padded with zeros,
    // because LoadCheckpoint needs all 3 x P floats.
    for (const std::vector<float> *vec : {&state.params, &state.m, &state.v})
        for (size_t i = 0; i < n; ++i)
            AppendFloat(&out, i < vec->size() ? (*vec)[i] : 0.0f);
    return Replace(path, out, error);
}

CheckpointLoad LoadCheckpoint(const std::string &path, TrainingState *state, std::string *error) {
    struct stat st;
    // Only a file that does not exist counts as missing; any other stat error goes on to the read,
    // which then reports kBroken.
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT)
        return CheckpointLoad::kMissing;
    std::string bytes;
    if (!hwrbase::ReadFileContents(path, &bytes, error))
        return CheckpointLoad::kBroken;
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.data());
    // The expected count comes from the network's layout, not from the file, so a checkpoint of
    // another network size is refused.
    const uint64_t n = WeightLayout::V7().Total();
    if (bytes.size() < kHeaderBytes || hwrbase::ReadU32(p) != kCheckpointMagic) {
        *error = path + " is not a checkpoint of v7train";
        return CheckpointLoad::kBroken;
    }
    if (ReadU64(p + 4) != n) {
        *error = path + " holds " + std::to_string(ReadU64(p + 4)) + " parameters, not the " +
                 std::to_string(n) + " of this network";
        return CheckpointLoad::kBroken;
    }
    // The three arrays need 12 x P bytes after the header; bytes beyond that are ignored.
    if (bytes.size() < kHeaderBytes + 3 * n * 4) {
        *error = path + " is cut short (" + std::to_string(bytes.size()) + " bytes)";
        return CheckpointLoad::kBroken;
    }
    TrainingState s;
    // Skips the magic and the 8-byte count.
    p += 12;
    for (float &mean : s.norm.mean)
        mean = ReadFloat(p), p += 4;
    for (float &scale : s.norm.scale)
        scale = ReadFloat(p), p += 4;
    s.nextSample = ReadU64(p);
    s.step = ReadU64(p + 8);
    s.bestCer = ReadDouble(p + 16);
    s.seconds = ReadDouble(p + 24);
    p += 32;
    for (std::vector<float> *vec : {&s.params, &s.m, &s.v}) {
        vec->resize(n);
        for (float &f : *vec)
            f = ReadFloat(p), p += 4;
    }
    *state = std::move(s);
    return CheckpointLoad::kLoaded;
}

bool ReadEngineWeights(const std::string &path, std::vector<float> &params) {
    std::string image, error;
    if (!hwrbase::ReadFileContents(path, &image, &error))
        return false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(image.data());
    const unsigned char *data = bytes;
    uint32_t length = uint32_t(image.size());
    // A sectioned resource contributes section 1; any other file is taken whole as a section.
    if (v7::SectionedResource::IsValid(bytes, image.size()) &&
        !v7::SectionedResource::Section(bytes, image.size(), 1, &data, &length))
        return false;
    // A length that is not a multiple of 4 is not a whole number of floats.
    if (length % 4)
        return false;
    std::vector<float> section(length / 4);
    for (size_t i = 0; i < section.size(); ++i)
        section[i] = ReadFloat(data + 4 * i);
    // The layout decides whether the section's size fits this network.
    return WeightLayout::V7().FromSection(section, params);
}

bool WriteWeightSection(const std::string &path, const std::vector<float> &section,
                        std::string *error) {
    std::vector<uint8_t> out;
    out.reserve(section.size() * 4);
    for (float f : section)
        AppendFloat(&out, f);
    return Replace(path, out, error);
}

}  // namespace v7train
