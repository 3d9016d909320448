// hwr: the handwriting kit from the command line.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "HwrCommand.h"
#include "KitSession.h"
#include "hwrbase/Text.h"

namespace {

void PrintUsage(FILE *out) {
    fprintf(out, "usage: hwr COMMAND [options]\n\ncommands:\n");
    // Each registered command, its name padded to 10 columns.
    for (const HwrCommand &c : HwrCommands::All())
        fprintf(out, "  %-10s %s\n", c.name, c.summary);
    fprintf(out,
            "\noptions of every command:\n"
            "  --datapath DIR    the kit's resource folder (default: %s)\n"
            "  --sys ITEMS       system library configuration, e.g. serviceurl=http://h:8080 or\n"
            "                    configfile=PATH\n"
            "  --plugin-dir DIR  look for plug-in libraries here first\n"
            "  -v, -vv           show the kit's log lines (information, trace)\n"
            "\nexit status: 0 success, 2 usage, 3 input file; a kit error code c gives 10+c for\n"
            "1..23 (10 for -1), 40+(c-100) for 100..105, 50+(c-300) for 300..308, else 125.\n"
            "`hwr help COMMAND` describes one command.\n",
            DefaultDataPath().empty() ? "none found" : DefaultDataPath().c_str());
}

int RunHelp(HwrArgs &args) {
    // Without a command name, usage goes to stdout with status 0, unlike main without arguments,
    // which prints to stderr and returns 2.
    if (args.Positional().empty()) {
        PrintUsage(stdout);
        return ExitCode::kOk;
    }
    // Only the first positional argument is looked up; any others are ignored.
    const HwrCommand *c = HwrCommands::Find(args.Positional()[0]);
    if (!c) {
        fprintf(stderr, "hwr: no command %s\n", args.Positional()[0].c_str());
        return ExitCode::kUsage;
    }
    printf("usage: %s\n%s\n", c->usage, c->summary);
    return ExitCode::kOk;
}

HWR_COMMAND(help, "describe the commands", "hwr help [COMMAND]", "", "", RunHelp);

// What a command accepts: its own options and the shared ones.
hwrtool::ArgSpec SpecOf(const HwrCommand &command) {
    hwrtool::ArgSpec spec;
    // The command's own options come as space-separated lists; a null list means none.
    spec.valued = hwrbase::Tokenize(command.valued ? command.valued : "", " ");
    spec.flags = hwrbase::Tokenize(command.flags ? command.flags : "", " ");
    HwrArgs::AddSharedOptions(spec);
    return spec;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return ExitCode::kUsage;
    }
    std::string name = argv[1];
    // "-h" or "--help" as the first argument runs the help command.
    if (name == "--help" || name == "-h")
        name = "help";
    if (name == "--version") {
        printf("hwr %s\n", QV_VERSION);
        return ExitCode::kOk;
    }
    const HwrCommand *command = HwrCommands::Find(name);
    if (!command) {
        fprintf(stderr, "hwr: unknown command '%s' (hwr help lists them)\n", name.c_str());
        return ExitCode::kUsage;
    }
    std::vector<std::string> rest(argv + 2, argv + argc);
    // --help anywhere before "--" shows the command's usage before parsing, even among options
    // that would be refused. After "--" it is left to the parser.
    for (const std::string &a : rest) {
        if (a == "--help" || a == "-h") {
            printf("usage: %s\n%s\n", command->usage, command->summary);
            return ExitCode::kOk;
        }
        if (a == "--")
            break;
    }
    HwrArgs args;
    args.command = name;
    // A refused command line prints the error and the command's usage, then exits with the usage
    // status.
    if (!args.Parse(rest, SpecOf(*command))) {
        fprintf(stderr, "hwr %s: %s\nusage: %s\n", name.c_str(),
                DescribeArgError(args.error()).c_str(), command->usage);
        return ExitCode::kUsage;
    }
    // The command's own return value becomes hwr's exit status.
    return command->run(args);
}
