// The cleaning of gateway answers and failure texts: PHP notices and
// warnings, the failure text of a PHP refusal, HTML removal, and the form
// encoding of values; and the code page of the wire, which must read any
// bytes as well-formed UTF-8 and write back every text it read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "KelvoApp.h"
#include "paxCodePage.h"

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
    const std::string read = pax::Gb18030ToUtf8(text, pax::paxBadInput_Replacement);
    if (!pax::IsValidUtf8(read)) __builtin_trap();
    if (pax::Gb18030ToUtf8(pax::Utf8ToGb18030(read, pax::paxBadInput_Replacement), pax::paxBadInput_Replacement) != read)
        __builtin_trap();
    if (pax::IsValidUtf8(text) && pax::Gb18030ToUtf8(pax::Utf8ToGb18030(text)) != text) __builtin_trap();
    return 0;
}
