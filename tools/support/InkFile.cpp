/*
 * Reads ink files as either raw stroke bytes or InkML, sniffing the content when the format is
 * Auto, and writes raw stroke files. LoadStrokeFile keeps raw content as decoded values with its
 * exact byte length and converts InkML into stroke data. LoadInk returns strokes from either form,
 * validating raw data through FromStrokeData. WriteStrokeFile stores stroke data as raw bytes.
 */
#include "hwrtool/InkFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "hwrbase/FileContents.h"
#include "hwrtool/InkML.h"

namespace hwrtool {

InkFormat DetectFormat(const std::string &content) {
    size_t i = 0;
    // Skips a UTF-8 byte order mark.
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0)
        i = 3;
    while (i < content.size() &&
           (content[i] == ' ' || content[i] == '\t' || content[i] == '\r' || content[i] == '\n')) {
        ++i;
    }
    // Markup, not just a '<': raw stroke data begins with that byte whenever the first x is 60.
    bool markup = content.compare(i, 2, "<?") == 0 || content.compare(i, 2, "<!") == 0 ||
                  content.compare(i, 4, "<ink") == 0;
    return markup ? InkFormat::InkML : InkFormat::Raw;
}

bool LoadStrokeFile(const std::string &path, InkFormat format, StrokeBytes &out,
                    std::string &error) {
    std::string content;
    if (!hwrbase::ReadFileContents(path, &content, &error))
        return false;
    if (format == InkFormat::Auto)
        format = DetectFormat(content);
    if (format == InkFormat::Raw) {
        // The byte length must fit the 32-bit lengthBytes field.
        if (content.size() > 0xFFFFFFFFu) {
            error = path + ": too large";
            return false;
        }
        // Raw content is passed on unchecked here, including an odd trailing byte.
        out.data = FromRawBytes(content);
        out.lengthBytes = static_cast<uint32_t>(content.size());
        return true;
    }
    Ink ink;
    if (!ParseInkML(content, ink, error)) {
        error = path + ": " + error;
        return false;
    }
    out.data = ToStrokeData(ink);
    // Two bytes per int16 value of the converted data.
    out.lengthBytes = static_cast<uint32_t>(out.data.size() * 2);
    return true;
}

bool LoadInk(const std::string &path, InkFormat format, Ink &ink, std::string &error,
             StrokeForm form) {
    std::string content;
    if (!hwrbase::ReadFileContents(path, &content, &error))
        return false;
    if (format == InkFormat::Auto)
        format = DetectFormat(content);
    bool ok;
    if (format == InkFormat::InkML) {
        ok = ParseInkML(content, ink, error);
    } else if (content.size() % 4 != 0) {
        error = "length " + std::to_string(content.size()) + " is not a whole number of points";
        ok = false;
    } else {
        const std::vector<int16_t> data = FromRawBytes(content);
        ok = FromStrokeData(data.data(), data.size() / 2, ink, error, form);
    }
    if (!ok)
        error = path + ": " + error;
    return ok;
}

bool WriteStrokeFile(const std::string &path, const std::vector<int16_t> &data,
                     std::string &error) {
    const std::string bytes = ToRawBytes(data);
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // errno is saved before fclose can change it. A close failure is reported only when the write
    // itself succeeded, so the first error is the one kept.
    int reason = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    if (!ok)
        error = "cannot write " + path + ": " + std::strerror(reason);
    return ok;
}

}  // namespace hwrtool
