/*
 * Holds the kit's test helpers: a temporary folder, file and folder reads, a tool run through the
 * shell, a library session and a usage-history parser. SysSession owns a TempDir whose paths go
 * into the VRA_Init configuration, so the log and the history it writes are read back from that
 * folder. Its destructor body calls VRA_Release before the member folder is removed. ReadHistory
 * walks length-prefixed records and keeps those before the first one that fails its magic, length
 * or CRC check.
 */
#include "KitTestSupport.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "vra_sys.h"

namespace kit_test {
namespace {

// Reflected CRC-32 with polynomial 0xEDB88320, an all-ones start and a final inversion, the common
// zlib/PNG form.
uint32_t Crc32(const unsigned char *p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// Little-endian: bytes 01 02 00 00 at `at` give 0x0201 = 513. The caller must make sure four bytes
// exist there.
uint32_t U32(const std::string &s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

// The text of a log line after "date time LEVEL [tid] ".
std::string StripHead(const std::string &line) {
    // Only the first "] " counts; a line without one is returned whole.
    size_t close = line.find("] ");
    return close == std::string::npos ? line : line.substr(close + 2);
}

}  // namespace

TempDir::TempDir() {
    const char *base = getenv("TMPDIR");
    // mkdtemp replaces the six X's. An unset or empty TMPDIR falls back to /tmp.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/kit-test-XXXXXX";
    // mkdtemp rewrites the template in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string &name, const std::string &bytes) const {
    std::string p = File(name);
    std::ofstream out(p, std::ios::binary);
    out << bytes;
    return p;
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> FilesIn(const std::string &dir) {
    std::vector<std::string> names;
    // A folder that cannot be opened yields an empty list.
    if (DIR *d = opendir(dir.c_str())) {
        while (const dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

ToolRun RunTool(const std::string &command, const TempDir &dir, const std::string &shellPrefix) {
    // The shell execs the program, so that one a signal ended is told apart from an exit status.
    const std::string cmd = shellPrefix + "exec env -u VRA_LOG_LEVEL -u VRA_HWR_DATAPATH " +
                            command + " >" + dir.File("out") + " 2>" + dir.File("err");
    // std::system returns a wait status, so WEXITSTATUS is only read when the program exited
    // normally.
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(dir.File("out")),
            ReadFile(dir.File("err"))};
}

SysSession::SysSession(const std::string &extra) {
    std::string config =
        "loglevel=5,logstderr=no,logfile=" + LogPath() + ",authpath=" + dir_.File("auth");
    // Extra items follow the fixed ones, each separated by a comma.
    if (!extra.empty())
        config += "," + extra;
    // The code is kept even when initialisation fails; the destructor calls VRA_Release either
    // way.
    initCode_ = VRA_Init(config.c_str());
}

SysSession::~SysSession() {
    VRA_Release();
}

std::vector<std::string> SysSession::LogLines() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(LogPath()));
    std::string line;
    while (std::getline(in, line))
        lines.push_back(StripHead(line));
    return lines;
}

bool SysSession::Logged(const std::string &text) const {
    for (const std::string &l : LogLines()) {
        if (l == text)
            return true;
    }
    return false;
}

bool SysSession::LogContains(const std::string &part) const {
    for (const std::string &l : LogLines()) {
        if (l.find(part) != std::string::npos)
            return true;
    }
    return false;
}

void SysSession::ClearLog() const {
    // Truncate in place: the library keeps its descriptor (O_APPEND) open.
    if (truncate(LogPath().c_str(), 0) != 0)
        throw std::runtime_error("truncate log failed");
}

std::vector<HistoryRecord> SysSession::History() const {
    return ReadHistory(dir_.File("auth") + "/usage_history.bin");
}

std::vector<HistoryRecord> ReadHistory(const std::string &path) {
    std::string s = ReadFile(path);
    std::vector<HistoryRecord> out;
    size_t at = 0;
    // The head is a 4-byte magic, a 4-byte total, 4 bytes this reader skips, an 8-byte time and
    // five 4-byte field lengths: 40 bytes in all.
    const size_t head = 4 + 4 + 4 + 8 + 20;
    // Room is needed for a head plus the 4-byte CRC trailer.
    while (at + head + 4 <= s.size()) {
        if (s.compare(at, 4, "VRAU") != 0)
            break;
        uint32_t total = U32(s, at + 4);
        // The total counts the whole record, trailer included, so a record with five empty fields
        // has a total of 44.
        if (total < head + 4 || at + total > s.size())
            break;
        const auto *p = reinterpret_cast<const unsigned char *>(s.data() + at);
        // The checksum covers every byte of the record except its trailer.
        if (Crc32(p, total - 4) != U32(s, at + total - 4))
            break;
        HistoryRecord r;
        // The time is stored as a low word at offset 12 and a high word at offset 16.
        r.timeMs = U32(s, at + 12) | (static_cast<uint64_t>(U32(s, at + 16)) << 32);
        size_t pos = at + head;
        std::string *fields[] = {&r.appkey, &r.capkey, &r.info, &r.data, &r.result};
        for (int i = 0; i < 5; ++i) {
            uint32_t n = U32(s, at + 20 + 4 * i);
            *fields[i] = s.substr(pos, n);
            pos += n;
        }
        out.push_back(r);
        at += total;
    }
    return out;
}

std::vector<int16_t> Strokes(std::initializer_list<std::pair<int, int>> points) {
    std::vector<int16_t> out;
    // The casts truncate to 16 bits, so the marker values -1 pass through unchanged.
    for (auto [x, y] : points) {
        out.push_back(static_cast<int16_t>(x));
        out.push_back(static_cast<int16_t>(y));
    }
    return out;
}

}  // namespace kit_test
