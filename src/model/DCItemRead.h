// Reading catalogue answers: what the readers of databases, objects, table
// details, principals and objects share (DCItem*.cpp). Internal to the
// model library.
#pragma once

#include <cstdint>
#include <string>

#include "KelvoModelTypes.h"
#include "dialect/KelvoDialect.h"
#include "WebRecordset.h"
#include "paxText.h"

class KelvoApp;

namespace kelvo::read {

// A date the catalogue does not give: 1900-01-01 for objects, the zero date
// (1899-12-30) for databases.
constexpr pax::paxDate kNoObjectDate{1900, 1, 1, 0, 0, 0};
constexpr pax::paxDate kNoDatabaseDate{1899, 12, 30, 0, 0, 0};

// A catalogue date text: the part before its first "." (the fraction of a
// second), as the 14-digit form or any date text the tools read; otherwise
// none.
pax::paxDate ParseCatalogDate(const std::string& text, const pax::paxDate& none = kNoObjectDate);

// A field of the current row by name (or, when the answer has no field of
// that name, by position); SQL NULL reads as empty text.
std::string FieldText(WebRecordset& rs, const char* name, int32_t position = -1);
// The field at a position (from 0); none there or SQL NULL reads as empty.
std::string FieldAt(WebRecordset& rs, int32_t position);
bool HasField(WebRecordset& rs, const char* name);

// The value of a field a dialect describes (empty when the answer does not
// give it).
std::string FieldText(WebRecordset& rs, const kelvo::Dialect::CatalogueField& f);

// The word of a value class: the picture of a column's or a type's node.
const char* ValueClassWord(xpAdoDataTypeType t);

// The catalogue client keeps its slice size: each answer comes whole in one
// exchange, and the size is put back on every way out.
class WholeAnswers {
public:
    explicit WholeAnswers(KelvoApp& c);
    ~WholeAnswers();
    WholeAnswers(const WholeAnswers&) = delete;
    WholeAnswers& operator=(const WholeAnswers&) = delete;

private:
    KelvoApp& c_;
    int32_t saved_;
};

}  // namespace kelvo::read
