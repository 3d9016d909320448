// The cloud plug-in's reading of the service's answers: arbitrary bytes as the answer of a
// recognition (gesture or not, as the first byte says) and as the answer of a confirmation.
#include <cstdint>
#include <string>

#include "AnswerXml.h"
#include "HwrResponse.h"
#include "vra_sys.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    VRA_Init("loglevel=0,history=no");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // The transport hands over a NUL-terminated text.
    const std::string answer(reinterpret_cast<const char *>(data + 1), size - 1);
    hwrcloud::HwrResponse response(data[0] & 1);
    if (response.InitFromResponse(answer.c_str(), static_cast<int>(answer.size()))) {
        // A true answer has its token and as many candidates as it counted.
        if (response.GetResultToken().empty() ||
            response.Items().size() != static_cast<size_t>(response.Count()))
            __builtin_trap();
    }
    hwrcloud::AnswerXml xml;
    if (xml.Parse(answer.c_str())) {
        std::string code;
        hwrcloud::AnswerXml::ChildText(xml.Root(), "ResCode", &code);
        hwrcloud::AnswerXml::ChildText(xml.Root(), "res_code", &code);
    }
    return 0;
}
