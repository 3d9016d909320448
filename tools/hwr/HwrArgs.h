// Command-line arguments of one `hwr` subcommand: the tools' parser (hwrtool::Args) with the
// subcommand's name and the options every command shares.
#pragma once

#include <string>

#include "hwrtool/Args.h"

class HwrArgs : public hwrtool::Args {
  public:
    // The shared options: --datapath, --sys, --plugin-dir, --verbose (-v, -vv).
    static void AddSharedOptions(hwrtool::ArgSpec &spec);
    // How chatty the kit's log should be: 1 for each -v or --verbose.
    int Verbosity() const { return Count("verbose"); }

    std::string command;  // the subcommand's name
};

// The message for a refused command line or value, as hwr words it: "unknown option --x",
// "--x needs a value", "--limit needs a number from 0 to N, not 'x'",
// "--compare is exact, nocase, letters or nospace, not 'x'".
std::string DescribeArgError(const hwrtool::ArgError &error);
