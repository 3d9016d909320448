/*
 * Adds the options every hwr subcommand accepts to a parser spec, and words refused command lines
 * as hwr does, falling back to the parser's own text.
 */
#include "HwrArgs.h"

void HwrArgs::AddSharedOptions(hwrtool::ArgSpec &spec) {
    spec.valued.insert(spec.valued.end(), {"datapath", "sys", "plugin-dir"});
    spec.flags.push_back("verbose");
    spec.letters.push_back({'v', "verbose"});
}

std::string DescribeArgError(const hwrtool::ArgError &error) {
    // hwr has always said "unknown option --x" and "needs"; scripts match on it.
    switch (error.kind) {
        case hwrtool::ArgError::kUnknownOption:
            return "unknown option " + error.option;
        case hwrtool::ArgError::kBadValue:
            // A bad value for a choice option keeps the parser's wording; only non-choice values
            // get the "needs a number FROM..TO" text.
            if (!error.choice)
                return error.option + " needs a number " + error.range + ", not '" + error.text +
                       "'";
            break;
        default:
            break;
    }
    return error.Describe();
}
