// QtMessageBoxes: message boxes as QMessageBox, modal to their owner.
#pragma once

#include "MessageBoxes.h"

class QtMessageBoxes : public MessageBoxes {
  public:
    int MessageBox(HWND owner, const std::u16string &text, const std::u16string &caption,
                   UINT type) override;
};
