// SpokenProgramTest: the quorvex program spoken to through its live capture device, with its
// voice key pressed through XTest, recognising with the offline engine. The end to end tests of
// dictation and command mode derive from it; without the US English model they are skipped.
// Include it last: it brings Xlib's macros (Bool, Status, None), which clash with other headers.
#pragma once

#include <filesystem>
#include <string>

#include "platform/hotkeys/KernelKeycodes.h"

// Last: it brings Xlib's macros.
#include "LiveProgramTest.h"

namespace qvtest {

inline constexpr const char *kEnglishModel = "/usr/share/pocketsphinx/model/en-us";
inline constexpr int kVoiceDownKey = kKernelF15Keycode;
inline constexpr int kVoiceUpKey = kKernelF16Keycode;

class SpokenProgramTest : public LiveProgramTest {
  protected:
    explicit SpokenProgramTest(const std::string &name) : LiveProgramTest(name) {}

    void SetUp() override {
        if (!std::filesystem::exists(kEnglishModel))
            GTEST_SKIP() << "the US English model is not installed";
        LiveProgramTest::SetUp();
    }

    // config/config.ini with quiet tips and the language, long-press mode and corrections given.
    void WriteSettings(int language, int longPress, int autoModify) {
        ProgramSandbox::WriteSettings(
            "AutoUpdateType=1\r\nAutoRun=0\r\nClosePromp=1\r\nShowFlag=1\r\nLanguage=" +
            std::to_string(language) + "\r\nLongPressModel=" + std::to_string(longPress) +
            "\r\nAutoModify=" + std::to_string(autoModify) + "\r\n");
    }

    // How many sessions have ended so far (the log's "speech_end" lines).
    int SessionsEnded() {
        const std::string log = Log();
        int n = 0;
        for (size_t at = log.find("speech_end"); at != std::string::npos;
             at = log.find("speech_end", at + 1))
            ++n;
        return n;
    }
};

}  // namespace qvtest
