// The service's XML answers: a root element "Response" whose children carry the outcome
// (ResCode first), as the cloud plug-in reads them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "KitRecogniser.h"

namespace cloudd {

// Element text: markup characters as references; a blank that the plug-in's XML reader would
// fold away (at either end, or after another blank) and every tab, line feed and carriage return
// as a character reference; characters XML cannot carry as U+FFFD.
std::string XmlText(std::string_view text);

std::string RecognitionAnswer(const std::string &token, const std::vector<Candidate> &candidates);
std::string ConfirmationAnswer();
// ResCode is the failure's name (never "Success"); ErrorMessage says what was wrong.
std::string FailureAnswer(const char *resCode, const std::string &message);

}  // namespace cloudd
