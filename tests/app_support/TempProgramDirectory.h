// TempProgramDirectory: a fresh folder that is the program directory (word.log, config/, ...) of
// the program's code in this process while it lives.
#pragma once

#include <string>

#include "TempDir.h"
#include "platform/files/ProgramDirectory.h"

namespace qvtest {

class TempProgramDirectory : public TempDir {
  public:
    explicit TempProgramDirectory(const std::string &prefix = "qv-program") : TempDir(prefix) {
        SetProgramDirectory(Path());
    }
    ~TempProgramDirectory() { SetProgramDirectory(""); }  // the real program directory again

    std::string WordLog() const { return ReadFile(File("word.log")); }
};

}  // namespace qvtest
