// The dispatch of semantic answers on arbitrary text: it never fails and opens at most one
// address. The city lookups go to a closed port on loopback, so they fail at once.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/files/ProgramDirectory.h"
#include "platform/open/RecordingOpener.h"
#include "semantic/SemanticDispatch.h"

namespace {

std::shared_ptr<RecordingOpener> Setup() {
    char folder[] = "/tmp/qv-semantic-fuzz-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    const std::string dir = folder;
    mkdir((dir + "/config").c_str(), 0755);
    std::ofstream(dir + "/config/sites.ini")
        << "[Sites]\nip_lookup=127.0.0.1:1\nhotel=127.0.0.1:1\n";
    std::ofstream(dir + "/area.txt", std::ios::binary) << "\xb1\xb1\xbe\xa9,bj\r\n";  // 北京
    std::ofstream(dir + "/webSearch.txt", std::ios::binary) << "\xcd\xbc\xc6\xac"
                                                               "https://img.test/?q=\r\n";
    SetProgramDirectory(dir);
    auto opener = std::make_shared<RecordingOpener>();
    SetOpener(opener);
    return opener;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static std::shared_ptr<RecordingOpener> opener = Setup();
    const size_t before = opener->Opened().size();
    DispatchSemanticAnswer(std::string(reinterpret_cast<const char *>(data), size));
    if (opener->Opened().size() > before + 1)
        __builtin_trap();
    return 0;
}
