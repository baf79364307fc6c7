// How the grid shows a value as the gateway sent it: the systems' gateways
// send text and dates between quotes and binary values as hex digits; the
// grid shows the value itself. Each dialect picks the form per type
// (GridText); the pieces are here.
#include <cstdio>

#include "dialect/KelvoDialects.h"
#include "paxIni.h"
#include "paxText.h"

namespace kelvo::dialects {

int32_t GridTypeCode(std::string_view id) {
    try {
        return pax::ZoCLng(std::string(id));
    } catch (...) {
        return 0;
    }
}

std::string StripQuotes(std::string v) {
    if (!v.empty() && v.front() == '\'') v.erase(0, 1);
    if (!v.empty() && v.back() == '\'') v.pop_back();
    return v;
}

std::string NoQuotes(const std::string& v) { return pax::ReplaceAll(v, "'", ""); }

std::string With0x(const std::string& v) {
    return v.size() >= 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X') ? v : "0x" + v;
}

// A MySQL time may pass 24 hours, be negative or carry fractions: such a
// time must not be shown as another time, so it stays as it came.
std::string TimeText(const std::string& v) {
    int h = 0, m = 0, s = 0, used = 0;
    const std::string t = pax::TrimWhite(v);
    const int n = std::sscanf(t.c_str(), "%2d:%2d%n:%2d%n", &h, &m, &used, &s, &used);
    if (n < 2 || static_cast<std::size_t>(used) != t.size() || t.find_first_of("+-") != std::string::npos ||
        h > 23 || m > 59 || s > 59)
        return v;
    char b[40];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", h, m, s);
    return b;
}

// A text that is no date stays as it is, rather than reading as
// 1900-01-01, a date nobody stored.
std::string DateText(const std::string& v) {
    const std::string t = pax::ReplaceAll(NoQuotes(v), "#", "");
    pax::paxDate d;
    if (!pax::ParseIniDate(t, d)) return t;
    std::string s = d.ToString();
    if (d.Hour == 0 && d.Minute == 0 && d.Second == 0) s.resize(10);
    return s;
}

}  // namespace kelvo::dialects

namespace kelvo {

// The data-access type codes of the gateways that pass their driver's
// types through.
std::string Dialect::GridText(std::string_view DataTypeID, const std::string& Value) const {
    using namespace dialects;
    const int32_t t = GridTypeCode(DataTypeID);
    if (InList(t, {129, 130, 200, 201, 202, 203})) return StripQuotes(Value);
    if (InList(t, {7, 64, 133, 134, 135})) return DateText(Value);
    return Value;
}

}  // namespace kelvo
