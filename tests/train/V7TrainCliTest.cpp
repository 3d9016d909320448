// `v7train` as a user starts it: a slip in a command line stops the tool with a message before
// it makes a state folder or trains, instead of a two-hour run with a default or a zero.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>

#include "KitTestSupport.h"

namespace {

TEST(V7TrainCli, RefusesSlipsInTheCommandLineBeforeItStarts) {
    kit_test::TempDir dir;
    const std::string words = dir.Write("words.tsv", "the\t100\nof\t50\n");
    const std::string state = dir.File("state");
    const std::string train = "train --state " + state + " --words " + words + " ";
    const struct {
        std::string args;
        const char *message;  // a part of what it says
    } kSlips[] = {
        {train + "--decay_to 500000", "unknown option '--decay_to'"},
        {train + "--lr 1e-4x", "--lr wants a number from 0 to 1, not '1e-4x'"},
        {train + "--lr 2", "--lr wants a number"},
        {train + "--batch 0", "--batch wants a whole number from 1"},
        {train + "--seed -3", "--seed wants a whole number"},
        {train + "--decay-to 56O000", "not '56O000'"},
        {train + "--decay-from 9 --decay-to 5", "--decay-to 5 comes before --decay-from 9"},
        {train + "--threads two", "--threads wants a whole number"},
        {train + "--long-loops 1.5", "--long-loops wants a number from 0 to 1"},
        {train + "--faces futural:l", "face weight 'l' in 'futural:l'"},
        {train + "--minutes", "--minutes needs a value"},
        {"eval --weights x --set y --limit 0", "--limit wants a whole number from 1"},
        {"eval --weights x --set y --state z", "unknown option '--state'"},
        {"fit --state x", "usage:"},
    };
    for (const auto &slip : kSlips) {
        const std::string cmd = std::string(V7TRAIN_TOOL) + " " + slip.args + " >" +
                                dir.File("out") + " 2>" + dir.File("err");
        const int raw = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << slip.args;
        const std::string err = kit_test::ReadFile(dir.File("err"));
        EXPECT_NE(err.find(slip.message), std::string::npos) << slip.args << "\n" << err;
        struct stat st;
        EXPECT_NE(::stat(state.c_str(), &st), 0) << slip.args << ": a state folder was made";
    }
}

}  // namespace
