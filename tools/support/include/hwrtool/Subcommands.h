// A tool of command words, "TOOL COMMAND [OPTIONS]": the word picks the options the rest of the
// line may hold and the function that runs it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hwrtool/Args.h"

namespace hwrtool {

struct Subcommand {
    std::string name;
    ArgSpec spec;
    std::function<int(Args &)> run;
};

// Runs the command that argv[1] names on the rest of the line, read by its spec, and returns
// what it returns. A line without a command word, with an unknown one ("TOOL: unknown command
// 'X'") or that the command's spec refuses is refused with `usage` by RefuseCommandLine: 2.
int RunSubcommand(const char *tool, const char *usage, int argc, char **argv,
                  const std::vector<Subcommand> &commands);

}  // namespace hwrtool
