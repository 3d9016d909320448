// Test helpers of the kit: a temporary folder, a system-library session that logs every level to
// a file and keeps its usage history there (so that tests read both back), the kit's tool run as a
// user runs it, and stroke data built from points.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "vra_hwr.h"

namespace kit_test {

// A fresh folder under $TMPDIR, removed with its contents at destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &Path() const { return path_; }
    std::string File(const std::string &name) const { return path_ + "/" + name; }
    // Writes `bytes` to File(name) and returns that path.
    std::string Write(const std::string &name, const std::string &bytes) const;

  private:
    std::string path_;
};

std::string ReadFile(const std::string &path);

// The names in folder `dir`, sorted, without "." and "..".
std::vector<std::string> FilesIn(const std::string &dir);

// A program run through the shell, as a user runs it.
struct ToolRun {
    int status;  // the exit status, or -1 when a signal ended the program
    std::string out, err;
};
// Runs `command` (a program and its arguments) with VRA_LOG_LEVEL and VRA_HWR_DATAPATH unset, so
// that the caller's environment does not change what it does; its output and errors pass through
// the files "out" and "err" of `dir`. `shellPrefix` runs before it in the same shell (a ulimit).
ToolRun RunTool(const std::string &command, const TempDir &dir,
                const std::string &shellPrefix = "");

// One usage-history record as the system library wrote it.
struct HistoryRecord {
    uint64_t timeMs = 0;
    std::string appkey, capkey, info, data, result;
};

// VRA_Init with the log (level 5, no stderr) and the history in a temporary folder, plus `extra`
// configuration items; VRA_Release at destruction.
class SysSession {
  public:
    explicit SysSession(const std::string &extra = "");
    ~SysSession();
    SysSession(const SysSession &) = delete;
    SysSession &operator=(const SysSession &) = delete;

    int InitCode() const { return initCode_; }
    const TempDir &Dir() const { return dir_; }
    std::string LogPath() const { return dir_.File("vra.log"); }
    // Every log line written so far, without the time/level/thread head.
    std::vector<std::string> LogLines() const;
    // True when some line's text (after the head) equals `text`.
    bool Logged(const std::string &text) const;
    // True when some line contains `part`.
    bool LogContains(const std::string &part) const;
    void ClearLog() const;
    std::vector<HistoryRecord> History() const;

  private:
    TempDir dir_;
    int initCode_;
};

// Reads a usage-history file; stops at the first record whose length or checksum is wrong.
std::vector<HistoryRecord> ReadHistory(const std::string &path);

// The candidates' texts of one recognition of `strokes` in the session, none when it fails.
// Through the kit's public functions: a test that calls it links vra_hwr.
inline std::vector<std::string> RecogTexts(uint32_t session, const std::vector<int16_t> &strokes,
                                           const char *config = nullptr) {
    HwrRecogResult result{};
    std::vector<std::string> texts;
    if (vra_hwr_recog(session, strokes.data(), static_cast<uint32_t>(strokes.size() * 2), config,
                      &result) == 0)
        for (uint32_t i = 0; i < result.count; ++i)
            texts.push_back(result.items[i].text);
    vra_hwr_free_recog_result(&result);
    return texts;
}

// Stroke data from points; {-1,0} and {-1,-1} pass through as written.
std::vector<int16_t> Strokes(std::initializer_list<std::pair<int, int>> points);

// The markers appended to stroke data: a stroke's end, the writing's end.
template <typename Value>
void EndStroke(std::vector<Value> *data) {
    data->insert(data->end(), {Value{HWR_MARK_X}, Value{HWR_STROKE_END_Y}});
}
template <typename Value>
void EndWriting(std::vector<Value> *data) {
    data->insert(data->end(), {Value{HWR_MARK_X}, Value{HWR_WRITING_END_Y}});
}

using Point = std::pair<int, int>;
// A writing of strokes through the points: each stroke ends with its marker, the writing with its
// own after the last. 16-bit values as the kit takes them, or 32-bit ones as the V7 engine does.
template <typename Value = int16_t>
std::vector<Value> Writing(const std::vector<std::vector<Point>> &strokes) {
    std::vector<Value> out;
    for (const std::vector<Point> &stroke : strokes) {
        for (auto [x, y] : stroke)
            out.insert(out.end(), {static_cast<Value>(x), static_cast<Value>(y)});
        EndStroke(&out);
    }
    EndWriting(&out);
    return out;
}
// A writing of one stroke through the points.
inline std::vector<int16_t> Polyline(std::initializer_list<Point> points) {
    return Writing({std::vector<Point>(points)});
}

}  // namespace kit_test
