// Recording stand-ins for the layers below the controller: they note every call and answer as
// the test says.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "CodePage.h"
#include "shell/CommandLayer.h"
#include "shell/ProgramState.h"
#include "shell/SpeechLayer.h"

// Speech layer that appends a tag per call to `calls` and returns whatever the test set; `running`
// is true from a successful BeginListening until the next stop.
class RecordingSpeechLayer : public SpeechLayer {
  public:
    void BuildSessionParams() override {
        calls.push_back("build");
        // Sets the global language name, so code that reads it after a build finds Mandarin.
        g_languageName = u"普通话";
    }
    int Prepare() override {
        calls.push_back("prepare");
        return prepareResult;
    }
    int BeginListening() override {
        calls.push_back("begin");
        if (beginResult == 0)
            running = true;
        return beginResult;
    }
    void StopRecognition() override {
        // The tag tells a stop that ended a running recognition apart from one with nothing
        // running.
        calls.push_back(running ? "stop running" : "stop");
        if (duringStop) {
            // The callback is moved out and cleared before it runs, so a stop triggered from
            // inside it does not run it again.
            auto once = std::move(duringStop);
            duringStop = nullptr;
            once();
        }
        // Cleared only after the callback, so the callback still sees the recognition as running.
        running = false;
        g_listening = false;
    }
    std::string ResultText() override { return resultText; }
    void ClearResultText() override {
        calls.push_back("clear");
        resultText.clear();
    }
    void ResetReplaceCount() override { calls.push_back("reset"); }
    void TypeText(const std::u16string &text) override {
        calls.push_back("type " + WideToUtf8(text));
    }

    // The calls since the last Take.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    std::vector<std::string> calls;
    int prepareResult = 0;
    int beginResult = 0;
    bool running = false;
    std::string resultText;  // ANSI code page
    // Runs once inside the next stop, as the end of a phrase on the recorder thread would.
    std::function<void()> duringStop;
};

class RecordingCommandLayer : public CommandLayer {
  public:
    void LoadCustomCommands(const std::string &path) override { calls.push_back("load " + path); }
    bool MatchLocalCommand(const std::string &text) override {
        // Text comes in the ANSI code page; converting it to UTF-8 lets tests compare readable
        // tags.
        calls.push_back("match " + WideToUtf8(AnsiToWide(text)));
        return matches;
    }
    bool SendSemanticRequest(const std::string &text, std::string *answer) override {
        calls.push_back("semantic " + WideToUtf8(AnsiToWide(text)));
        *answer = "{\"rc\":0}";
        return semanticSucceeds;
    }
    void StartSemanticWorker(std::string answer) override { calls.push_back("worker " + answer); }

    std::vector<std::string> calls;
    bool matches = false;
    bool semanticSucceeds = true;
};
