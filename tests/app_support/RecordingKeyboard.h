// RecordingKeyboard: a RecordingKeyboardOutput installed as the program's keyboard back-end while
// the object lives; the back-end before it comes back at destruction.
#pragma once

#include <memory>

#include "platform/keyboard/RecordingKeyboardOutput.h"

namespace qvtest {

class RecordingKeyboard {
  public:
    RecordingKeyboard() {
        auto recording = std::make_unique<RecordingKeyboardOutput>();
        output_ = recording.get();
        previous_ = SetKeyboardOutput(std::move(recording));
    }
    ~RecordingKeyboard() { SetKeyboardOutput(std::move(previous_)); }
    RecordingKeyboard(const RecordingKeyboard &) = delete;
    RecordingKeyboard &operator=(const RecordingKeyboard &) = delete;

    RecordingKeyboardOutput *operator->() const { return output_; }
    RecordingKeyboardOutput &operator*() const { return *output_; }

  private:
    RecordingKeyboardOutput *output_ = nullptr;
    std::unique_ptr<KeyboardOutput> previous_;
};

}  // namespace qvtest
