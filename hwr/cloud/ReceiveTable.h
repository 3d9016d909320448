// The pieces of one answer as libcurl delivers them: each piece copied into a chunk of its own,
// at most 1024 chunks, joined into one NUL-terminated buffer when the transfer ends. The bound is
// part of the transport's contract: an answer that arrives in more pieces ends the transfer with
// a write error.
#pragma once

#include <cstddef>
#include <memory>

namespace hwrcloud {

class ReceiveTable {
  public:
    static constexpr size_t kMaxChunks = 1024;

    ReceiveTable() = default;
    ReceiveTable(const ReceiveTable &) = delete;
    ReceiveTable &operator=(const ReceiveTable &) = delete;

    // libcurl's write callback; `table` is the ReceiveTable. Returns size * count, or 0 (which
    // libcurl turns into a write error) for no data, a full table or no memory for the copy.
    static size_t WriteCallback(char *data, size_t size, size_t count, void *table);

    // The chunks in order in one new malloc'ed buffer of Total() + 1 bytes, the last one zero;
    // null when it cannot be allocated.
    char *Join() const;
    // Frees every chunk.
    void Clear();

    size_t Count() const { return count_; }
    size_t Total() const { return total_; }

  private:
    bool Append(const char *data, size_t size);

    std::unique_ptr<char[]> chunks_[kMaxChunks];
    size_t sizes_[kMaxChunks] = {};
    size_t count_ = 0;
    size_t total_ = 0;
};

}  // namespace hwrcloud
