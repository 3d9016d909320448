// Ink files: raw stroke files (the stroke bytes of vra_hwr_recog exactly) and InkML, told apart by
// their content; the one way the kit's tools read and write them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hwrtool/Ink.h"

namespace hwrtool {

enum class InkFormat { Auto, Raw, InkML };

// Recognises the format from the content: InkML starts, after blanks and a BOM, with "<?",
// "<!" or "<ink"; anything else is raw stroke data (which may well begin with a '<' byte).
InkFormat DetectFormat(const std::string &content);

// Stroke data of an ink file as vra_hwr_recog takes it.
struct StrokeBytes {
    std::vector<int16_t> data;  // padded to whole values
    uint32_t lengthBytes = 0;   // the length to hand over: a raw file's own
};

// Reads an ink file: a raw file's bytes exactly as they are, for the kit's own validation to
// judge; InkML converted. False with a message naming the file.
bool LoadStrokeFile(const std::string &path, InkFormat format, StrokeBytes &out,
                    std::string &error);
// Reads an ink file into strokes, whatever its format; raw stroke data must hold whole points
// and have the given form.
bool LoadInk(const std::string &path, InkFormat format, Ink &ink, std::string &error,
             StrokeForm form = StrokeForm::kLenient);
// Writes stroke data as a raw stroke file (a data set's file: written in place).
bool WriteStrokeFile(const std::string &path, const std::vector<int16_t> &data, std::string &error);

}  // namespace hwrtool
