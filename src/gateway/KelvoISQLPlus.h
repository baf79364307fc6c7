// Oracle iSQL*Plus as a gateway: KelvoApp logs on by posting iSQL*Plus's
// own log-on form, runs statements by posting its work-screen form, and
// reads the HTML result page into a recordset. The page readers below are
// free functions, so that tests and fuzzing reach them without a server.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pax {

// The log-on page: the preselected entry of its privilege list ("" when the
// page has no such list: it is no iSQL*Plus log-on page).
std::string ISQLPlusPrivilege(std::string_view page);

// The answer to the log-on post.
struct ISQLPlusWorkScreen {
    bool hasForm = false;  // the work-screen form is there
    std::string usid;      // session id (entities decoded)
    std::string exe;       // label of the execute button
    std::string output;    // the output choice (second entry of the output list)
    std::string message;   // plain text of the page's message, when there is no form
};
ISQLPlusWorkScreen ReadISQLPlusWorkScreen(std::string_view page);

// The answer to a statement post.
struct ISQLPlusResult {
    enum Kind { Done, Failed, SessionExpired };
    Kind kind = Done;
    std::string failure;  // plain text of the error or of the page's message
    int32_t rowsAffected = 0;
    bool hasTable = false;
    bool hasHeader = false;                     // the table named its columns
    std::vector<std::string> fields;            // column names, in order
    std::vector<std::vector<std::string>> rows; // decoded values; "<Null>" for NULL
};
ISQLPlusResult ReadISQLPlusResult(std::string_view page);

// Plain text of a piece of page: the work-screen form, scripts, styles and
// tags go, line breaks and paragraph marks become blanks, entities are
// decoded and runs of blanks shrink to one.
std::string ISQLPlusPlainText(std::string_view html);

// Decodes the HTML character references of a text once: the common named
// ones ("&amp;", "&lt;", "&nbsp;" ...) and the numeric ones in decimal and
// hexadecimal ("&#20013;", "&#x4E2D;"). A reference that is unknown, not
// closed by ";" or names no valid character stays as written.
std::string DecodeHtmlEntities(std::string_view text);

// The first Oracle, PL/SQL or iSQL*Plus error code ("ORA-00942",
// "PLS-00201", "SP2-0734") in a text: its position, or npos.
std::size_t FindOracleErrorCode(std::string_view text) noexcept;

}  // namespace pax
