// The recorder on real ALSA capture: ALSA's file plug-in reading a PCM file or a live FIFO.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "AlsaFileSource.h"
#include "TempDir.h"
#include "speech/Recorder.h"

namespace {

using qvtest::AlsaFileSource;
using qvtest::NowSeconds;

// What the callback saw, in order.
struct Capture {
    // Holds one callback delivery: a copy of the bytes, the time they arrived, and the thread that
    // delivered them.
    struct Block {
        std::vector<char> data;
        double at;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Block> blocks;

    // Runs on the recorder thread. It copies the data under the lock, because the buffer it is
    // given is reused once the call returns.
    static void Callback(char *data, unsigned long length, void *user) {
        auto *self = static_cast<Capture *>(user);
        {
            std::lock_guard lock(self->mutex);
            self->blocks.push_back(
                {std::vector<char>(data, data + length), NowSeconds(), std::this_thread::get_id()});
        }
        // Notifies after the lock is released, so a woken waiter does not block straight away on
        // the mutex.
        self->arrived.notify_all();
    }
    // Waits (up to 10 s) for at least `n` blocks.
    bool WaitFor(size_t n) {
        std::unique_lock lock(mutex);
        // The predicate is checked again on every wakeup. The call returns false if fewer than `n`
        // blocks have arrived within ten seconds.
        return arrived.wait_for(lock, std::chrono::seconds(10), [&] { return blocks.size() >= n; });
    }
    size_t Count() {
        std::lock_guard lock(mutex);
        return blocks.size();
    }
};

std::vector<int16_t> Ramp(size_t n) {
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<int16_t>(i * 7 + 1);
    return s;
}

// Where the ramp starts in captured bytes that begin with silence; npos when it is absent.
size_t FindRamp(const std::vector<char> &bytes) {
    // Steps one 16-bit sample at a time and returns the byte offset of the first non-zero sample.
    // For bytes 00 00 00 00 01 00 it returns 4.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        if (bytes[i] != 0 || bytes[i + 1] != 0)
            return i;
    return std::string::npos;
}

class RecorderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The ALSA file source is set up in the temporary directory before the recorder is created
        // and opened.
        source_ = std::make_unique<AlsaFileSource>(dir_.Path());
        ASSERT_EQ(recorder_create(&rec_, &Capture::Callback, &capture_), 0);
    }
    void TearDown() override {
        // Stops, closes and frees the recorder in that order, and only then removes the source, so
        // the device outlives the recorder's use of it.
        if (rec_) {
            recorder_stop(rec_);
            recorder_close(rec_);
            recorder_free(rec_);
        }
        source_.reset();
    }
    // Opens as the recognizer does: the state becomes ready on success.
    int Open(const WaveFormat *format) {
        int r = recorder_open(rec_, format);
        // recorder_open does not set the ready state itself, so the fixture sets it here, as the
        // recognizer does.
        if (r == 0)
            rec_->state = RECORDER_READY;
        return r;
    }

    qvtest::TempDir dir_{"qv-recorder"};
    std::unique_ptr<AlsaFileSource> source_;
    Capture capture_;
    Recorder *rec_ = nullptr;
};

TEST_F(RecorderTest, BufferSizeFollowsTheFormat) {
    struct Row {
        uint32_t rate;
        uint16_t align;
        unsigned bytes;
    } rows[] = {{16000, 2, 6400}, {8000, 2, 3200}, {44100, 2, 17640}, {16000, 4, 12800}};
    for (const Row &row : rows) {
        WaveFormat f;
        f.samplesPerSec = row.rate;
        f.blockAlign = row.align;
        EXPECT_EQ(recorder_buffer_size(f), row.bytes) << row.rate << " Hz";
    }
}

TEST_F(RecorderTest, OpenWithoutFormatGivesFourBlocksOf200ms) {
    ASSERT_EQ(Open(nullptr), 0);
    EXPECT_EQ(rec_->bufferCount, 4u);
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(rec_->buffers[i].bufferLength, 6400u);
        // Open numbers the buffers 1 to 4. After a stop has returned every buffer, each `user`
        // reads 0 again.
        EXPECT_EQ(rec_->buffers[i].user, i + 1);
    }
    EXPECT_NE(rec_->threadId, std::thread::id());
}

TEST_F(RecorderTest, EightKilohertzGivesFourBlocksOf3200Bytes) {
    WaveFormat f;
    f.samplesPerSec = 8000;
    // 16000 bytes per second at 8 kHz gives 200 ms blocks of 3200 bytes.
    f.avgBytesPerSec = 16000;
    ASSERT_EQ(Open(&f), 0);
    ASSERT_EQ(rec_->bufferCount, 4u);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(rec_->buffers[i].bufferLength, 3200u);
}

TEST_F(RecorderTest, StopOnAnOpenRecorderChangesNothing) {
    ASSERT_EQ(Open(nullptr), 0);
    EXPECT_EQ(recorder_stop(rec_), 0);
    EXPECT_EQ(rec_->state, RECORDER_READY);
    EXPECT_EQ(capture_.Count(), 0u);
}

TEST_F(RecorderTest, StartWithoutASuccessfulOpenFails) {
    // -4 means the recorder is not in a state that can start. It is returned both before any open
    // and after an open that failed.
    EXPECT_EQ(recorder_start(rec_), -4);
    WaveFormat bad;
    bad.bitsPerSample = 12;
    // A 12-bit sample size is refused. The recorder is left exactly as created: no buffers, no
    // device, no thread and no ready handle.
    EXPECT_EQ(Open(&bad), -kWaveErrBadFormat);
    EXPECT_EQ(rec_->state, RECORDER_CREATED);
    EXPECT_EQ(rec_->bufferCount, 0u);
    EXPECT_EQ(rec_->device, nullptr);
    EXPECT_FALSE(rec_->thread.joinable());
    EXPECT_EQ(g_recorderReady, nullptr);
    EXPECT_EQ(recorder_start(rec_), -4);
}

TEST_F(RecorderTest, MissingDeviceIsAWaveError) {
    // This environment variable chooses the capture device. It is unset afterwards so later tests
    // see the default device again.
    setenv("QV_CAPTURE_DEVICE", "no_such_capture_device", 1);
    EXPECT_FALSE(WaveIn::HasDevice());
    EXPECT_LT(Open(nullptr), 0);
    unsetenv("QV_CAPTURE_DEVICE");
    EXPECT_TRUE(WaveIn::HasDevice());
}

TEST_F(RecorderTest, FileIsDeliveredInOrderInFullBlocksOnTheRecorderThread) {
    // 7400 samples are 14800 bytes, which is two full 6400-byte blocks plus 2000 bytes. Waiting
    // for six blocks guarantees capture has run past the end of the file.
    const std::vector<int16_t> audio = Ramp(3200 * 2 + 1000);  // 2.3 blocks
    source_->UseFile(audio);
    ASSERT_EQ(Open(nullptr), 0);
    ASSERT_EQ(recorder_start(rec_), 0);
    EXPECT_EQ(rec_->state, RECORDER_RECORDING);
    EXPECT_EQ(recorder_start(rec_), 0);  // already recording: nothing queued twice
    ASSERT_TRUE(capture_.WaitFor(6));
    ASSERT_EQ(recorder_stop(rec_), 0);
    EXPECT_EQ(rec_->state, RECORDER_READY);
    // Waits until the buffers handed back by the stop have all come through the callback, so the
    // captured list is complete before it is read.
    recorder_wait_idle(rec_);
    EXPECT_TRUE(recorder_is_idle(rec_));

    std::lock_guard lock(capture_.mutex);
    std::vector<char> all;
    for (size_t i = 0; i < capture_.blocks.size(); ++i) {
        EXPECT_EQ(capture_.blocks[i].thread, rec_->threadId);
        // Only the first six blocks are checked for full size; any block after the stop may be
        // partial.
        if (i < 6) {
            EXPECT_EQ(capture_.blocks[i].data.size(), 6400u) << "block " << i;
        }
        all.insert(all.end(), capture_.blocks[i].data.begin(), capture_.blocks[i].data.end());
    }
    ASSERT_GE(all.size(), audio.size() * 2);
    EXPECT_EQ(std::memcmp(all.data(), audio.data(), audio.size() * 2), 0);
    // Past the end of the file the device gives silence, not stale buffer contents.
    for (size_t i = audio.size() * 2; i < all.size(); ++i)
        ASSERT_EQ(all[i], 0) << i;
}

TEST_F(RecorderTest, LiveAudioArrivesIntactAndNoFasterThanItIsSpoken) {
    source_->UseLiveFifo();
    ASSERT_EQ(Open(nullptr), 0);
    ASSERT_EQ(recorder_start(rec_), 0);
    const std::vector<int16_t> ramp = Ramp(16000);  // one second, after some silence
    source_->Say(ramp);
    const double lastWritten = source_->LastSpeechWritten();
    // Waits for two more blocks than have arrived so far, so the ramp has time to be captured
    // after Say returns.
    ASSERT_TRUE(capture_.WaitFor(capture_.Count() + 2));
    ASSERT_EQ(recorder_stop(rec_), 0);
    recorder_wait_idle(rec_);

    std::lock_guard lock(capture_.mutex);
    std::vector<char> all;
    std::vector<double> endAt;  // the time each byte's block arrived
    for (const auto &b : capture_.blocks) {
        all.insert(all.end(), b.data.begin(), b.data.end());
        // Every byte just appended is given the arrival time of its block. endAt[i] is therefore
        // when byte i reached the callback.
        endAt.resize(all.size(), b.at);
    }
    const size_t begin = FindRamp(all);
    ASSERT_LT(begin, all.size());
    ASSERT_GE(all.size() - begin, ramp.size() * 2);
    EXPECT_EQ(std::memcmp(all.data() + begin, ramp.data(), ramp.size() * 2), 0);
    // A block cannot be complete before the audio in it was produced: one second of speech
    // takes most of a second to arrive.
    const double first = endAt[begin], last = endAt[begin + ramp.size() * 2 - 1];
    // The ramp is 32000 bytes, five 200 ms blocks. Live capture cannot hand them over much faster
    // than one second, so at least 0.6 s must separate its first and last byte.
    EXPECT_GE(last - first, 0.6);
    EXPECT_GE(last, lastWritten);
}

TEST_F(RecorderTest, StopReturnsThePartBlockAndEveryQueuedBuffer) {
    source_->UseLiveFifo();
    ASSERT_EQ(Open(nullptr), 0);
    ASSERT_EQ(recorder_start(rec_), 0);
    const size_t before = capture_.Count();
    // 4800 samples are 9600 bytes, one full block and half of the next.
    source_->Say(Ramp(3200 + 1600));  // one block and a half
    ASSERT_TRUE(capture_.WaitFor(before + 1));
    // Gives the second block time to fill part-way, so the stop has a partly filled buffer to
    // return.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(recorder_stop(rec_), 0);
    recorder_wait_idle(rec_);
    EXPECT_TRUE(recorder_is_idle(rec_));
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(rec_->buffers[i].user, 0u);

    std::lock_guard lock(capture_.mutex);
    // Every buffer came back exactly once after the full ones: the one being filled with
    // what it had, the others empty.
    size_t full = 0;
    // Counts the leading full blocks. Everything after them was handed back by the stop.
    while (full < capture_.blocks.size() && capture_.blocks[full].data.size() == 6400)
        ++full;
    ASSERT_GE(full, 1u);
    // Exactly four blocks follow the full ones, one per buffer, so every queued buffer came back
    // exactly once.
    EXPECT_EQ(capture_.blocks.size(), full + 4);
    size_t partial = 0;
    for (size_t i = full; i < capture_.blocks.size(); ++i) {
        EXPECT_LT(capture_.blocks[i].data.size(), 6400u);
        // Sizes stay even, so a returned buffer never splits a 16-bit sample.
        EXPECT_EQ(capture_.blocks[i].data.size() % 2, 0u);
        if (!capture_.blocks[i].data.empty())
            ++partial;
    }
    EXPECT_LE(partial, 1u);
    std::vector<char> all;
    for (const auto &b : capture_.blocks)
        all.insert(all.end(), b.data.begin(), b.data.end());
    const size_t begin = FindRamp(all);
    ASSERT_LT(begin, all.size());
    const std::vector<int16_t> ramp = Ramp(3200 + 1600);
    // Compares only the part of the ramp that arrived, since the stop may cut it off before its
    // end.
    const size_t have = std::min(all.size() - begin, ramp.size() * 2);
    EXPECT_EQ(std::memcmp(all.data() + begin, ramp.data(), have), 0);
}

TEST_F(RecorderTest, RestartAfterStopQueuesTheBuffersAgain) {
    source_->UseLiveFifo();
    ASSERT_EQ(Open(nullptr), 0);
    ASSERT_EQ(recorder_start(rec_), 0);
    ASSERT_TRUE(capture_.WaitFor(1));
    ASSERT_EQ(recorder_stop(rec_), 0);
    recorder_wait_idle(rec_);
    size_t before = capture_.Count();
    // Starting again after a stop must queue the buffers anew; otherwise no further blocks would
    // arrive.
    ASSERT_EQ(recorder_start(rec_), 0);
    ASSERT_TRUE(capture_.WaitFor(before + 2));
    ASSERT_EQ(recorder_stop(rec_), 0);
    recorder_wait_idle(rec_);
    EXPECT_TRUE(recorder_is_idle(rec_));
}

TEST_F(RecorderTest, CloseWhileRecordingTakesEverythingBack) {
    source_->UseLiveFifo();
    ASSERT_EQ(Open(nullptr), 0);
    ASSERT_EQ(recorder_start(rec_), 0);
    ASSERT_TRUE(capture_.WaitFor(1));
    // Closing without a stop first must still release the device, the buffers, the thread and the
    // ready handle.
    recorder_close(rec_);
    EXPECT_EQ(rec_->device, nullptr);
    EXPECT_EQ(rec_->bufferCount, 0u);
    EXPECT_EQ(rec_->buffers, nullptr);
    EXPECT_FALSE(rec_->thread.joinable());
    EXPECT_EQ(g_recorderReady, nullptr);
}

}  // namespace
