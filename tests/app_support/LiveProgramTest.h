// LiveProgramTest: a test of the quorvex program in a sandbox of its own (ProgramSandbox) whose
// capture device is live, as a microphone is (ALSA's file plug-in fed in real time: silence until
// the test plays something), with an X client to press its keys and click its windows. Include it
// last: XClient.h brings Xlib's macros (Bool, Status, None), which clash with other headers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "AlsaFileSource.h"
#include "ProgramSandbox.h"
#include "TextField.h"

// Last: see above.
#include "XClient.h"

namespace qvtest {

class LiveProgramTest : public ::testing::Test, protected ProgramSandbox {
  protected:
    explicit LiveProgramTest(const std::string &name) : ProgramSandbox(name) {}

    void SetUp() override {
        audio_ = std::make_unique<AlsaFileSource>((dir_ / "alsa").string());
        audio_->UseLiveFifo();
    }

    // Plays `samples` in real time while this process handles its window events.
    void Say(const std::vector<int16_t> &samples) {
        audio_->Queue(samples);
        while (audio_->Pending())
            Pump(std::chrono::milliseconds(20));
    }

    std::unique_ptr<AlsaFileSource> audio_;
    XClient x_;
    pid_t program_ = -1;  // the program the test started, ended by the test's TearDown
};

}  // namespace qvtest
