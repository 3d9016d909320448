// SemanticRequest: a command-mode utterance sent for semantic understanding (the speech
// library's MSPSearch), and the worker that acts on the answer.
#pragma once

#include <string>

// Asks the speech library to understand `text` (the recogniser's GB2312 text). True with the
// answer (UTF-8 JSON; empty when the library gave none); false with "MSPSearch failed:%d" in
// `error`, the answer left empty.
bool SendSemanticRequest(const std::string &text, std::string *answer, std::string *error);

// The worker's body: dispatches its own copy of the answer and ends. Returns 0.
int SemanticWorker(std::string answer);
// Starts SemanticWorker on a thread of its own that nobody waits for; two answers that follow
// each other quickly may be acted on at the same time.
void StartSemanticWorker(std::string answer);
