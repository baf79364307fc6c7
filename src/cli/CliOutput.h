// Result writers of kelvo-cli: the mariadb client's --batch form (tsv),
// and the export forms shared with the window (src/model/export): RFC 4180
// (csv), one JSON object per result (json) and INSERT statements (sql).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvocli {

struct FieldInfo {
    std::string name;
    std::string type;
    int32_t size = 0;
};

class ResultWriter {
public:
    virtual ~ResultWriter() = default;
    // One result: its fields, then its rows, then its end.
    virtual void Begin(const std::vector<FieldInfo>& fields) = 0;
    // nulls[i] tells an SQL NULL in values[i].
    virtual void Row(const std::vector<std::string_view>& values, const std::vector<bool>& nulls) = 0;
    virtual void End(int32_t rowsAffected) = 0;

    // The text written so far and not yet taken.
    std::string& Buffer() noexcept { return out_; }
    // Why the writer cannot go on (an export form that cannot write this
    // result); empty while all is well.
    const std::string& Error() const noexcept { return error_; }

protected:
    std::string out_;
    std::string error_;
    int results_ = 0;  // results begun so far
};

// "tsv", "csv", "json" or "sql"; null for an unknown name. The INSERT
// statements of "sql" name the table and use the quoting and literals of
// the database system SetSqlExportTarget gave last.
std::unique_ptr<ResultWriter> MakeWriter(std::string_view format);
void SetSqlExportTarget(const std::string& table, const std::string& driver);

// Escapes of the three forms, for tests.
void AppendTsv(std::string& out, std::string_view v);
void AppendCsv(std::string& out, std::string_view v);
void AppendJsonString(std::string& out, std::string_view v);

}  // namespace kelvocli
