/*
 * Picks the command named by argv[1] and parses the words after it with that command's spec. A
 * missing or unknown name, or a parse failure, returns RefuseCommandLine's status.
 */
#include "hwrtool/Subcommands.h"

namespace hwrtool {

int RunSubcommand(const char *tool, const char *usage, int argc, char **argv,
                  const std::vector<Subcommand> &commands) {
    if (argc < 2)
        return RefuseCommandLine(tool, "", usage);
    const std::string name = argv[1];
    for (const Subcommand &command : commands) {
        if (command.name != name)
            continue;
        Args a;
        // Only the first entry with a matching name is run.
        if (!a.Parse(std::vector<std::string>(argv + 2, argv + argc), command.spec))
            return RefuseCommandLine(tool, a.error().Describe(), usage);
        return command.run(a);
    }
    return RefuseCommandLine(tool, "unknown command '" + name + "'", usage);
}

}  // namespace hwrtool
