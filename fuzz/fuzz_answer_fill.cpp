// Gateway answers into a recordset: a first answer, then the same bytes as
// a later slice, reading every row and moving through pages. Nothing may
// crash, hang or read out of bounds, whatever the gateway sends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "KelvoSettings.h"
#include "WebRecordset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool init = [] {
        KelvoSettings().LogFilePath.clear();  // no error records on disk
        KelvoSettings().IsDebug = false;
        return true;
    }();
    (void)init;
    std::string text(reinterpret_cast<const char*>(data), size);
    // The first byte splits the input: first answer, later slice.
    std::size_t cut = size ? (static_cast<unsigned char>(text[0]) * size) / 256 : 0;
    auto rs = std::make_shared<WebRecordset>(nullptr);
    rs->FillXmlText("OK" + text.substr(0, cut), 2);
    for (int i = 0; i < 100000 && !rs->IsEOF(); ++i) {
        for (const auto& f : rs->Fields()) (void)f->Value().size();
        rs->MoveNext();
    }
    rs->FillXmlText(text.substr(cut), 0);
    for (int i = 0; i < 100000 && !rs->IsEOF(); ++i) rs->MoveNext();
    rs->MoveNextPage();
    rs->MovePrevPage();
    (void)rs->TotalPages();
    (void)rs->CurrPageNo();
    (void)rs->NextRecordset();
    return 0;
}
