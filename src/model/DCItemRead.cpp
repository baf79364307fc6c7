/*
 * Helpers that read the current row of a catalogue answer as text or dates, plus a guard that
 * lifts the client's row limit. Field lookups match names case-insensitively and may fall back to
 * a position. A missing or NULL field reads as empty text.
 */
#include "DCItemRead.h"

#include <algorithm>

#include "KelvoApp.h"
#include "paxIni.h"

namespace kelvo::read {

pax::paxDate ParseCatalogDate(const std::string& text, const pax::paxDate& none) {
    // With no '.', find gives npos and substr keeps the whole text.
    const std::string t = pax::TrimWhite(text.substr(0, text.find('.')));
    if (t.size() == 14 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const pax::paxDate d = pax::ZoCDate(t);
        // A default paxDate from ZoCDate counts as unreadable, except for this one text, which is
        // returned as read.
        if (d != pax::paxDate{} || t == "20000101000000") return d;
        return none;
    }
    pax::paxDate d;
    return pax::ParseIniDate(t, d) ? d : none;
}

std::string FieldText(WebRecordset& rs, const char* name, int32_t position) {
    WebFields& f = rs.Fields();
    std::shared_ptr<WebField> p;
    for (const auto& field : f)
        if (pax::IEquals(field->Name(), name)) {
            p = field;
            break;
        }
    // The position is used only when no name matches; for example, position 2 then takes the third
    // field.
    if (!p && position >= 0 && position < f.Count()) p = f.Item(position);
    if (!p || p->IsNull()) return {};
    return p->Value();
}

std::string FieldAt(WebRecordset& rs, int32_t position) {
    if (position < 0 || position >= rs.Fields().Count()) return {};
    auto p = rs.Fields().Item(position);
    return !p || p->IsNull() ? std::string() : p->Value();
}

std::string FieldText(WebRecordset& rs, const kelvo::Dialect::CatalogueField& f) {
    if (!f.Given()) return {};
    std::string v = f.byPosition ? FieldAt(rs, f.position) : FieldText(rs, f.name.c_str(), f.position);
    return f.trim ? pax::TrimWhite(v) : v;
}

bool HasField(WebRecordset& rs, const char* name) {
    for (const auto& field : rs.Fields())
        if (pax::IEquals(field->Name(), name)) return true;
    return false;
}

const char* ValueClassWord(xpAdoDataTypeType t) {
    switch (t) {
    case xpAdoDataTypeType_Number:
    case xpAdoDataTypeType_Money: return "Number";
    case xpAdoDataTypeType_Char: return "Char";
    case xpAdoDataTypeType_Date: return "Date";
    case xpAdoDataTypeType_Bin: return "Bin";
    case xpAdoDataTypeType_Logic: return "Logic";
    default: return "Other";
    }
}

// The saved limit is put back in the destructor, also when an exception unwinds the scope.
WholeAnswers::WholeAnswers(KelvoApp& c) : c_(c), saved_(c.QryMaxRows()) { c_.SetQryMaxRows(-1); }
WholeAnswers::~WholeAnswers() { c_.SetQryMaxRows(saved_); }

}  // namespace kelvo::read
