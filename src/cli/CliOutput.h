// Result writers of kelvo-cli: the mariadb client's --batch form (tsv),
// RFC 4180 (csv) and one JSON object per result (json).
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

protected:
    std::string out_;
    int results_ = 0;  // results begun so far
};

// "tsv", "csv" or "json"; null for an unknown name.
std::unique_ptr<ResultWriter> MakeWriter(std::string_view format);

// Escapes of the three forms, for tests.
void AppendTsv(std::string& out, std::string_view v);
void AppendCsv(std::string& out, std::string_view v);
void AppendJsonString(std::string& out, std::string_view v);

}  // namespace kelvocli
