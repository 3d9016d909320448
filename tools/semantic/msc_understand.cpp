// msc-understand: the speech library's semantic understanding from a shell, for grammar work.
//
//   msc-understand [--data DIR] [--today YYYY-MM-DD] [REQUEST ...]
//
// Prints, per request (the arguments, else the lines of standard input), the JSON answer and the
// grammar line of the pattern that matched. DIR defaults to the library's data folder.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "SemanticEngine.h"
#include "SemanticSearch.h"

using namespace msc::semantic;

namespace {

bool ParseDate(const char *text, CivilDate *date) {
    return std::sscanf(text, "%d-%d-%d", &date->year, &date->month, &date->day) == 3;
}

void Answer(const SemanticEngine &engine, const std::string &request, CivilDate today) {
    SemanticEngine::Analysis a = engine.Analyse(request, today);
    std::printf("%s\n", a.answer.c_str());
    if (a.understood)
        std::printf("  (%s, score %.2f)\n", a.where.c_str(), a.score);
}

}  // namespace

int main(int argc, char **argv) {
    std::string dir = msc::DefaultSemanticDir();
    CivilDate today = LocalToday();
    int first = 1;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (!std::strcmp(argv[first], "--data") && first + 1 < argc) {
            dir = argv[++first];
        } else if (!std::strcmp(argv[first], "--today") && first + 1 < argc &&
                   ParseDate(argv[first + 1], &today)) {
            ++first;
        } else {
            std::fprintf(stderr,
                         "usage: msc-understand [--data DIR] [--today YYYY-MM-DD] [REQUEST ...]\n");
            return 2;
        }
    }
    SemanticEngine engine;
    std::string error;
    if (!engine.Load(dir, &error)) {
        std::fprintf(stderr, "msc-understand: %s: %s\n", dir.c_str(), error.c_str());
        return 1;
    }
    if (first < argc) {
        for (int i = first; i < argc; ++i)
            Answer(engine, argv[i], today);
        return 0;
    }
    std::string line;
    while (std::getline(std::cin, line))
        Answer(engine, line, today);
    return 0;
}
