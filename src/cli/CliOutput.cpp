/*
 * Turns query results into text in one of several forms, fed per result as Begin, any number of
 * Row calls, then End, with the caller taking Buffer() afterwards. MakeWriter picks the writer by
 * name. TsvWriter writes tab-separated lines itself. ExportAdapter passes each call on to a kelvo
 * export writer and moves that writer's buffered text into its own buffer after every step. All
 * ExportAdapters read one ExportOptions that SetSqlExportTarget fills, and each reads it only when
 * its first result begins.
 */
#include "CliOutput.h"

#include <nlohmann/json.hpp>

#include "KelvoClassify.h"
#include "export/KelvoExport.h"

namespace kelvocli {

// Writes backslash, tab, line feed and NUL as two-character backslash sequences, so a value can
// never split a column or a line. For example, a TAB b becomes a, backslash, t, b, and a lone
// backslash becomes two backslashes.
void AppendTsv(std::string& out, std::string_view v) {
    // Runs without a character to escape are copied whole.
    std::size_t from = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        if (c != '\\' && c != '\t' && c != '\n' && c != '\0') continue;
        out.append(v.data() + from, i - from);
        out += c == '\\' ? "\\\\" : c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\0";
        from = i + 1;
    }
    out.append(v.data() + from, v.size() - from);
}

void AppendCsv(std::string& out, std::string_view v) { kelvo::AppendCsvField(out, v); }

void AppendJsonString(std::string& out, std::string_view v) {
    // Uses a compact dump with ensure_ascii off, so non-ASCII text stays UTF-8. The replace
    // handler writes U+FFFD for invalid UTF-8 bytes instead of throwing.
    out += nlohmann::json(std::string(v)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

class TsvWriter final : public ResultWriter {
public:
    void Begin(const std::vector<FieldInfo>& fields) override {
        // results_ is post-incremented, so only the second and later results are preceded by a
        // blank line.
        if (results_++ > 0) out_.push_back('\n');
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i) out_.push_back('\t');
            AppendTsv(out_, fields[i].name);
        }
        out_.push_back('\n');
    }
    void Row(const std::vector<std::string_view>& values, const std::vector<bool>& nulls) override {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i) out_.push_back('\t');
            // An SQL NULL is the bare word NULL, while an empty value leaves nothing between its
            // tabs.
            if (nulls[i]) out_ += "NULL";
            else AppendTsv(out_, values[i]);
        }
        out_.push_back('\n');
    }
    // Nothing closes a result, because the blank line between results comes from the next Begin.
    void End(int32_t) override {}
};

// A function-local static holds one ExportOptions for the whole process. It is built on first use
// and written only by SetSqlExportTarget.
kelvo::ExportOptions& SqlTarget() {
    static kelvo::ExportOptions o;
    return o;
}

// The export writers behind the ResultWriter interface.
class ExportAdapter final : public ResultWriter {
public:
    explicit ExportAdapter(kelvo::ExportFormat f) : f_(f) {}
    void Begin(const std::vector<FieldInfo>& fields) override {
        // Made at the first result: a stored connection names its database
        // system only once it is read.
        if (!w_) w_ = kelvo::MakeExportWriter(f_, SqlTarget());
        std::vector<kelvo::ExportColumn> cols;
        for (const FieldInfo& f : fields) cols.push_back({f.name, f.type, f.size});
        // Once error_ is set, later headers, rows and footers are no longer handed to the export
        // writer, though its buffer is still drained.
        if (error_.empty() && !w_->Header(cols)) error_ = w_->Error();
        Take();
    }
    void Row(const std::vector<std::string_view>& values, const std::vector<bool>& nulls) override {
        if (error_.empty() && !w_->Row(values, nulls)) error_ = w_->Error();
        Take();
    }
    void End(int32_t rowsAffected) override {
        if (error_.empty() && !w_->Footer(rowsAffected)) error_ = w_->Error();
        Take();
    }

private:
    // Moves the export writer's pending text into this writer's buffer and empties the source, so
    // each piece is passed on once.
    void Take() {
        out_ += w_->Buffer();
        w_->Buffer().clear();
    }
    kelvo::ExportFormat f_;
    std::unique_ptr<kelvo::ExportWriter> w_;
};

}  // namespace

// Only "tsv" is handled here. Every other name is looked up by kelvo::ExportFormatByName, and an
// unknown name yields nullptr.
std::unique_ptr<ResultWriter> MakeWriter(std::string_view format) {
    if (format == "tsv") return std::make_unique<TsvWriter>();
    if (std::optional<kelvo::ExportFormat> f = kelvo::ExportFormatByName(format))
        return std::make_unique<ExportAdapter>(*f);
    return nullptr;
}

void SetSqlExportTarget(const std::string& table, const std::string& driver) {
    SqlTarget().table = table;
    // Maps the driver name to a database system with pax::GetDBSType. An adapter whose first
    // result has already begun has read the options before this call.
    SqlTarget().dbsType = pax::GetDBSType(driver);
}

}  // namespace kelvocli
