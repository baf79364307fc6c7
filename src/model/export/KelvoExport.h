// Export of a result: CSV (RFC 4180), JSON and SQL INSERT statements,
// written row by row so that a result of any length goes through a small
// buffer. The window's export command and kelvo-cli share these writers.
//
//   CSV   a title line of the column names, then one line per row, CRLF
//         line ends; a field is quoted when it holds a comma, a quote, a
//         line break or nothing: an unquoted empty field is SQL NULL, ""
//         is empty text. Binary values as the gateway sends them ("0x" and
//         hex digits).
//   JSON  one object per result: {"fields":[{"name","type","size"}...],
//         "rows":[[...]...],"rowsAffected":n}, then a line feed. null is
//         SQL NULL; whole numbers and floating-point numbers are JSON
//         numbers; decimal, numeric and currency values stay strings (no
//         digit is lost to a double); truth values are true/false; binary
//         values are base64 text; everything else is a string.
//   SQL   one "INSERT INTO table (columns) VALUES (...);" per row; the
//         names quoted and the values written by the database system's
//         dialect (binary values as its hex literal, X'..' on MySQL).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

enum class ExportFormat { Csv, Json, Sql };

// The one list of export formats, in the order the window's save dialog
// and kelvo-cli's help offer them. A new format is a row here and its
// writer in MakeExportWriter.
struct ExportFormatInfo {
    ExportFormat format;
    const char* name;        // --format's name and the file name extension
    const char* filterKey;   // the save dialog's filter text: dictionary key
    const char* filterText;  //   and its default
    bool tablesToo;          // also for the catalogue's tables (not only for a statement's result)
};
const std::vector<ExportFormatInfo>& ExportFormats();
// By name ("csv", "json" or "sql"); nullopt for any other name.
std::optional<ExportFormat> ExportFormatByName(std::string_view name);
// The file name extension of a format, without the dot.
const char* ExportFormatExtension(ExportFormat f);

// One column of a result: its name, the type code of its field
// description (as text, "3", "200" ...) and its defined size.
struct ExportColumn {
    std::string name;
    std::string type;
    int32_t size = 0;
};

// How a column's values are written, by its type code.
enum class ExportValueKind { Text, Integer, Float, Decimal, Logic, Date, Binary };
ExportValueKind ExportKindOf(std::string_view typeCode);

struct ExportOptions {
    // SQL: the table the INSERT statements fill, one name (quoted by the
    // dialect, never written as it is), and the database system whose
    // quoting and literals are used (an xpDBSType).
    std::string table;
    int32_t dbsType = 0;
};

// A streaming writer: Header, then Row per row, then Footer, for each
// result; the text collects in Buffer(), which the caller empties as it
// writes it out. A false return means the export cannot go on; Error()
// says why.
class ExportWriter {
public:
    virtual ~ExportWriter() = default;
    virtual bool Header(const std::vector<ExportColumn>& columns) = 0;
    // nulls[i] tells SQL NULL in values[i].
    virtual bool Row(const std::vector<std::string_view>& values, const std::vector<bool>& nulls) = 0;
    virtual bool Footer(int32_t rowsAffected) = 0;

    std::string& Buffer() noexcept { return out_; }
    const std::string& Error() const noexcept { return error_; }
    // Rows written of the current result.
    long Rows() const noexcept { return rows_; }

protected:
    bool Fail(std::string why) {
        error_ = std::move(why);
        return false;
    }
    std::string out_;
    std::string error_;
    int results_ = 0;
    long rows_ = 0;
};

std::unique_ptr<ExportWriter> MakeExportWriter(ExportFormat f, const ExportOptions& o = {});

// Pieces of the writers, for tests.
void AppendCsvField(std::string& out, std::string_view v);
// Base64 (RFC 4648, with padding) of bytes.
std::string Base64Text(std::string_view bytes);
// The bytes of a binary value as the gateways send it ("0x" and an even
// number of hex digits); nullopt for any other text.
std::optional<std::string> HexValueBytes(std::string_view value);

// The one table a simple statement reads ("select ... from NAME" with no
// join, no second table and no sub-select after FROM), as the name's last
// part without its quotes; empty when there is no such single table. A
// proposal for the SQL export's table name, never used unasked.
std::string SingleTableOf(std::string_view sql);

}  // namespace kelvo
