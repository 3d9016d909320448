// The features of the freestylus recogniser's merged English hypotheses, for choosing the
// weights of their score (FsWeights in hwr/local/FreeStylusCombine.h) on labelled sets written
// by inkgen: one line per hypothesis of each item, as tab-separated fields
//   set item label text netCost wordCost inWordList latticeRank latticeCost engineRank engineCost
//   lexiconRank
// (ranks -1: that reader did not read it). Sets without the V7 resources give no hypotheses.
// Usage: local_freestylus_tune [--lattice-case] DATADIR SETDIR...   (DATADIR ends with a slash;
// --lattice-case: mixed-case texts as the lattice has them, not as the network sees them)
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ConfigAssistant.h"
#include "HwrRecogFreeStylus.h"
#include "LibraryContext.h"
#include "PluginResults.h"
#include "hwrbase/Utf.h"

int main(int argc, char **argv) {
    const bool latticeCase = argc > 1 && std::string(argv[1]) == "--lattice-case";
    if (latticeCase) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: local_freestylus_tune DATADIR SETDIR...\n");
        return 2;
    }
    qvcommon::LibraryContext::Instance().SetDataPath(argv[1]);
    qvcommon::LibraryContext::Instance().SetFileFlag("none");
    hwrlocal::HwrRecogFreeStylus rec;
    if (int code = rec.InitEngine(argv[1], "", false)) {
        std::fprintf(stderr, "local_freestylus_tune: InitEngine %d\n", code);
        return 1;
    }
    rec.weights().caseFromNetwork = !latticeCase;
    qvcommon::ConfigAssistant config;
    config.ParseConfig("candnum=10");
    for (int a = 2; a < argc; ++a) {
        const std::string dir = argv[a];
        std::ifstream labels(dir + "/labels.txt");
        std::string line;
        while (std::getline(labels, line)) {
            const size_t tab = line.find('\t');
            if (tab == std::string::npos)
                continue;
            const std::string file = line.substr(0, tab), label = line.substr(tab + 1);
            std::ifstream in(dir + "/" + file, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            const std::string raw = bytes.str();
            std::vector<int16_t> data(raw.size() / 2);
            std::copy(raw.data(), raw.data() + data.size() * 2,
                      reinterpret_cast<char *>(data.data()));
            HwrRecogResult result{};
            rec.Recog(data.data(), static_cast<uint32_t>(data.size() * 2), config, &result);
            qvcommon::FreeRecogResult(&result);
            for (const hwrlocal::FsCandidate &c : rec.candidates().list())
                std::printf("%s\t%s\t%s\t%s\t%.4f\t%.4f\t%d\t%d\t%.4f\t%d\t%.4f\t%d\n", dir.c_str(),
                            file.c_str(), label.c_str(),
                            hwrbase::Utf16ToUtf8(c.text.data(), c.text.size()).c_str(), c.netCost,
                            c.wordCost, c.inWordList ? 1 : 0, c.latticeRank, c.latticeCost,
                            c.engineRank, c.engineCost, c.lexiconRank);
        }
    }
    rec.UninitEngine();
    return 0;
}
