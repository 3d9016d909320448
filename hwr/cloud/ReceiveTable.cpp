/*
 * Collects the pieces of one libcurl transfer: WriteCallback hands each piece to Append, which
 * copies it into its own heap chunk and adds to the running total. Join copies every chunk in
 * order into one malloc'ed, NUL-terminated buffer that the caller frees with free, and Clear drops
 * the chunks for the next transfer.
 */
#include "ReceiveTable.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace hwrcloud {

size_t ReceiveTable::WriteCallback(char *data, size_t size, size_t count, void *table) {
    if (!data || size == 0 || count == 0 || !table)
        return 0;
    auto *t = static_cast<ReceiveTable *>(table);
    const size_t bytes = size * count;
    return t->Append(data, bytes) ? bytes : 0;
}

bool ReceiveTable::Append(const char *data, size_t size) {
    if (count_ >= kMaxChunks)
        return false;
    std::unique_ptr<char[]> chunk(new (std::nothrow) char[size]);
    if (!chunk)
        return false;
    memcpy(chunk.get(), data, size);
    chunks_[count_] = std::move(chunk);
    sizes_[count_] = size;
    ++count_;
    total_ += size;
    return true;
}

char *ReceiveTable::Join() const {
    // The extra byte holds the NUL, so an empty table still yields a one-byte empty string.
    char *out = static_cast<char *>(malloc(total_ + 1));
    if (!out)
        return nullptr;
    size_t at = 0;
    for (size_t i = 0; i < count_; ++i) {
        memcpy(out + at, chunks_[i].get(), sizes_[i]);
        at += sizes_[i];
    }
    out[at] = '\0';
    return out;
}

void ReceiveTable::Clear() {
    for (size_t i = 0; i < count_; ++i) {
        chunks_[i].reset();
        sizes_[i] = 0;
    }
    count_ = 0;
    total_ = 0;
}

}  // namespace hwrcloud
