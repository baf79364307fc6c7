#include "CliOutput.h"

namespace kelvocli {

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

void AppendCsv(std::string& out, std::string_view v) {
    // Quoted when it holds a separator, a quote or a line break, and when
    // it is empty (an empty unquoted field is NULL).
    const bool quote = v.empty() || v.find_first_of(",\"\r\n") != std::string_view::npos;
    if (!quote) {
        out.append(v);
        return;
    }
    out.push_back('"');
    for (char c : v) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void AppendJsonString(std::string& out, std::string_view v) {
    static const char* hex = "0123456789abcdef";
    out.push_back('"');
    for (char ch : v) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 15]);
            } else {
                out.push_back(ch);
            }
        }
    }
    out.push_back('"');
}

namespace {

class TsvWriter final : public ResultWriter {
public:
    void Begin(const std::vector<FieldInfo>& fields) override {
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
            if (nulls[i]) out_ += "NULL";
            else AppendTsv(out_, values[i]);
        }
        out_.push_back('\n');
    }
    void End(int32_t) override {}
};

class CsvWriter final : public ResultWriter {
public:
    void Begin(const std::vector<FieldInfo>& fields) override {
        if (results_++ > 0) out_ += "\r\n";
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i) out_.push_back(',');
            AppendCsv(out_, fields[i].name);
        }
        out_ += "\r\n";
    }
    void Row(const std::vector<std::string_view>& values, const std::vector<bool>& nulls) override {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i) out_.push_back(',');
            if (!nulls[i]) AppendCsv(out_, values[i]);
        }
        out_ += "\r\n";
    }
    void End(int32_t) override {}
};

class JsonWriter final : public ResultWriter {
public:
    void Begin(const std::vector<FieldInfo>& fields) override {
        ++results_;
        rows_ = 0;
        out_ += "{\"fields\":[";
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i) out_.push_back(',');
            out_ += "{\"name\":";
            AppendJsonString(out_, fields[i].name);
            out_ += ",\"type\":";
            AppendJsonString(out_, fields[i].type);
            out_ += ",\"size\":" + std::to_string(fields[i].size) + "}";
        }
        out_ += "],\"rows\":[";
    }
    void Row(const std::vector<std::string_view>& values, const std::vector<bool>& nulls) override {
        if (rows_++) out_.push_back(',');
        out_.push_back('[');
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i) out_.push_back(',');
            if (nulls[i]) out_ += "null";
            else AppendJsonString(out_, values[i]);
        }
        out_.push_back(']');
    }
    void End(int32_t rowsAffected) override { out_ += "],\"rowsAffected\":" + std::to_string(rowsAffected) + "}\n"; }

private:
    long rows_ = 0;
};

}  // namespace

std::unique_ptr<ResultWriter> MakeWriter(std::string_view format) {
    if (format == "tsv") return std::make_unique<TsvWriter>();
    if (format == "csv") return std::make_unique<CsvWriter>();
    if (format == "json") return std::make_unique<JsonWriter>();
    return nullptr;
}

}  // namespace kelvocli
