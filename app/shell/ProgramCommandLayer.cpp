// The program's command layer: the user's command words and the built-in command first, then
// the speech library's semantic understanding and the service actions.
#include "CommandLayer.h"
#include "commands/CustomCommands.h"
#include "commands/LocalCommands.h"
#include "platform/files/WriteLog.h"
#include "semantic/SemanticRequest.h"

namespace {

class ProgramCommandLayer : public CommandLayer {
  public:
    void LoadCustomCommands(const std::string &path) override {
        ::LoadCustomCommands(path, g_customCommands);
    }
    bool MatchLocalCommand(const std::string &text) override { return ::MatchLocalCommand(text); }
    bool SendSemanticRequest(const std::string &text, std::string *answer) override {
        std::string error;
        if (::SendSemanticRequest(text, answer, &error))
            return true;
        // Not shown to the user (the utterance simply does nothing), but kept for whoever
        // wonders why.
        WriteLog(error);
        return false;
    }
    void StartSemanticWorker(std::string answer) override {
        ::StartSemanticWorker(std::move(answer));
    }
};

}  // namespace

std::unique_ptr<CommandLayer> CreateCommandLayer() {
    return std::make_unique<ProgramCommandLayer>();
}
