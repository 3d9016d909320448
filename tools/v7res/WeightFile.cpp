/*
 * Reads the network's weight section from a binary or text file, and scales a section or makes a
 * random one. The section is the arrays of kWeightTable laid end to end, at the offsets Offsets
 * computes. A text file gives each array by name with its count and values, while a file of
 * exactly kWeightSectionBytes bytes is copied in as raw floats. ScaleOutputLayer and
 * RandomWeightSection walk the same table to find each array.
 */
#include "WeightFile.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "WeightTable.h"
#include "hwrtool/TextLines.h"

namespace v7res {

using v7::kWeightTable;
using v7::kWeightTableSize;

namespace {

// Prefix sums of the array lengths: at[i] is where array i starts, and at[kWeightTableSize] is the
// total. Example: counts 3 and 5 give 0, 3, 8.
std::vector<uint32_t> Offsets() {
    std::vector<uint32_t> at(kWeightTableSize + 1, 0);
    for (int i = 0; i < kWeightTableSize; ++i)
        at[i + 1] = at[i] + kWeightTable[i].count;
    return at;
}

bool ReadText(const std::string &text, std::vector<float> *section, std::string *error) {
    const std::vector<uint32_t> at = Offsets();
    std::map<std::string, int> index;
    for (int i = 0; i < kWeightTableSize; ++i) {
        index[kWeightTable[i].name] = i;
        // Each array is also indexed by its name minus the leading "weightContainer_" characters,
        // so a line may use either form.
        index[kWeightTable[i].name + std::strlen("weightContainer_")] = i;
    }
    // The section starts as all zeros, so arrays no line gives stay zero. A later line for the
    // same name overwrites the earlier one.
    section->assign(v7::kWeightSectionFloats, 0.0f);
    std::vector<bool> seen(kWeightTableSize, false);
    const bool read = hwrtool::ReadNumberedLines(
        text,
        [&](const std::string &line, std::string *what) {
            std::istringstream fields(line);
            std::string name;
            // Blank lines and lines starting with '#' are skipped.
            if (!(fields >> name) || name[0] == '#')
                return true;
            auto it = index.find(name);
            if (it == index.end()) {
                *what = "unknown weight array '" + name + "'";
                return false;
            }
            const int e = it->second;
            long count = -1;
            // The count on the line must equal the table's. A missing or unreadable count is
            // reported as -1.
            if (!(fields >> count) || count != static_cast<long>(kWeightTable[e].count)) {
                *what = "'" + name + "' needs " + std::to_string(kWeightTable[e].count) +
                        " values, the line says " + std::to_string(count);
                return false;
            }
            // Values after the COUNT-th one on a line are not read.
            for (long i = 0; i < count; ++i)
                if (!(fields >> (*section)[at[e] + i])) {
                    *what = "'" + name + "' has only " + std::to_string(i) + " readable values";
                    return false;
                }
            seen[e] = true;
            return true;
        },
        error);
    if (!read)
        return false;
    // Only weights entries must be given; other arrays may be left out and stay zero.
    for (int i = 0; i < kWeightTableSize; ++i)
        if (!seen[i] && v7::IsWeightsEntry(kWeightTable[i])) {
            *error = std::string("missing weight array '") + kWeightTable[i].name + "'";
            return false;
        }
    return true;
}

}  // namespace

bool ReadWeightFile(const std::string &path, std::vector<float> *section, std::string *error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        *error = "cannot open " + path;
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Size alone decides the format: exactly kWeightSectionBytes bytes are raw floats, and
    // anything else is parsed as text.
    if (bytes.size() == v7::kWeightSectionBytes) {
        section->resize(v7::kWeightSectionFloats);
        std::memcpy(section->data(), bytes.data(), bytes.size());  // little-endian host
        return true;
    }
    // A binary file of the wrong length ends up here as text, so the message adds the size a
    // binary file needs.
    if (!ReadText(bytes, section, error)) {
        *error = path + ": " + *error + " (a binary weight file has exactly " +
                 std::to_string(v7::kWeightSectionBytes) + " bytes)";
        return false;
    }
    return true;
}

// Scales every weights array whose name contains "_to_output_weights", the output bias included; a
// factor of 1 leaves the section as it was.
void ScaleOutputLayer(std::vector<float> *section, float factor) {
    const std::vector<uint32_t> at = Offsets();
    for (int e = 0; e < kWeightTableSize; ++e)
        if (v7::IsWeightsEntry(kWeightTable[e]) &&
            std::strstr(kWeightTable[e].name, "_to_output_weights") != nullptr)
            for (uint32_t i = 0; i < kWeightTable[e].count; ++i)
                (*section)[at[e] + i] *= factor;
}

std::vector<float> RandomWeightSection(unsigned seed) {
    std::vector<float> w(v7::kWeightSectionFloats);
    // Values depend only on the seed, so the same seed always gives the same section.
    uint64_t s = 0x9E3779B97F4A7C15ULL ^ seed;
    auto next = [&] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 24 bits of the state divided by 2^24 lie in [0, 1).
        return static_cast<double>(s >> 40) / static_cast<double>(1ULL << 24);  // [0, 1)
    };
    const std::vector<uint32_t> at = Offsets();
    for (int e = 0; e < kWeightTableSize; ++e) {
        const bool outputBias =
            std::strcmp(kWeightTable[e].name, "weightContainer_bias_to_output_weights") == 0;
        const bool toOutput = std::strstr(kWeightTable[e].name, "_to_output_weights") != nullptr;
        for (uint32_t i = 0; i < kWeightTable[e].count; ++i) {
            // Values are uniform in ±0.3, and doubled to ±0.6 for arrays that feed the output.
            double v = (2.0 * next() - 1.0) * 0.3;
            // Strong output connections and a blank bias give frames a few confident labels,
            // as a trained network has.
            if (toOutput)
                v *= 2.0;
            if (outputBias)
                v = i == 53 ? 4.0 : (2.0 * next() - 1.0) * 1.5;
            w[at[e] + i] = static_cast<float>(v);
        }
    }
    return w;
}

}  // namespace v7res
