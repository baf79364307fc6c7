// The readers of Oracle iSQL*Plus pages (log-on page, work screen, result
// page) and the recordset filled from a result page's cells.
#include <cstddef>
#include <cstdint>
#include <string>

#include "KelvoISQLPlus.h"
#include "WebRecordset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string page(reinterpret_cast<const char*>(data), size);
    (void)pax::ISQLPlusPrivilege(page);
    (void)pax::ReadISQLPlusWorkScreen(page);
    (void)pax::ISQLPlusPlainText(page);
    // A text without "&" decodes to itself; decoding never grows a text.
    const std::string decoded = pax::DecodeHtmlEntities(page);
    if (decoded.size() > page.size() || (page.find('&') == std::string::npos && decoded != page)) __builtin_trap();

    pax::ISQLPlusResult r = pax::ReadISQLPlusResult(page);
    if (r.kind != pax::ISQLPlusResult::Done) return 0;
    WebRecordset rs(nullptr, true);
    rs.FillTable(r.rowsAffected, &r.fields, r.rows);
    if (rs.OptStatus() != 0) return 0;  // e.g. two columns of one name
    if (rs.Fields().Count() == 0) return 0;
    // Every cell reads back as it was cut, in its own column.
    for (const auto& row : r.rows) {
        if (rs.IsEOF()) __builtin_trap();
        for (int32_t i = 0; i < rs.Fields().Count(); ++i) {
            const std::string want = static_cast<std::size_t>(i) < row.size() ? row[static_cast<std::size_t>(i)] : "";
            if (rs.Fields().Item(i)->Value() != want) __builtin_trap();
        }
        rs.MoveNext();
    }
    if (!rs.IsEOF()) __builtin_trap();
    return 0;
}
