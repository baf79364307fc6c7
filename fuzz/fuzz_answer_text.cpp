// The cleaning of gateway answers and failure texts: PHP notices and
// warnings, the failure text of a PHP refusal, HTML removal, and the form
// encoding of values.
#include <cstddef>
#include <cstdint>
#include <string>

#include "KelvoApp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string answer = text, notices, warnings;
    pax::CutPhpMessages(answer, notices, warnings);
    if (answer.size() > text.size()) __builtin_trap();
    std::string failure = pax::PhpFailureText(answer, notices, warnings);
    std::string plain = pax::RemoveHTML(failure);
    (void)pax::RemoveHTML(text);
    for (int kind : {xpScriptType_ASP, xpScriptType_ASP_NET})
        for (int level = 0; level <= 2; ++level) (void)pax::EncodeWebStr(text, kind, level);
    return 0;
}
