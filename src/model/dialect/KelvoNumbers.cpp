// Numbers as texts that travel exactly: the shortest digits of a binary
// floating-point value, the exact decimal form of a number written with an
// exponent, and the literal that compares a floating-point column exactly.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dialect/KelvoDialect.h"

namespace kelvo {

namespace {

// Digits and exponent of "%.*e" output: "d.ddde±xx" -> "dddd", exponent.
void SplitE(const char* s, std::string& digits, int& exp10, bool& negative) {
    negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    digits.clear();
    for (; *s && *s != 'e' && *s != 'E'; ++s)
        if (*s >= '0' && *s <= '9') digits += *s;
    exp10 = *s ? std::atoi(s + 1) : 0;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

// The digits d1d2d3... with the decimal exponent of d1, written as the
// MySQL server writes a floating-point value: positional for moderate
// exponents, otherwise d.ddde<exp> without a "+" or leading zeros.
std::string Layout(bool negative, const std::string& digits, int exp10) {
    std::string out = negative ? "-" : "";
    const int n = static_cast<int>(digits.size());
    if (exp10 >= -7 && exp10 < 15) {
        if (exp10 < 0) {
            out += "0." + std::string(static_cast<std::size_t>(-exp10 - 1), '0') + digits;
        } else if (exp10 + 1 >= n) {
            out += digits + std::string(static_cast<std::size_t>(exp10 + 1 - n), '0');
        } else {
            out += digits.substr(0, static_cast<std::size_t>(exp10 + 1)) + "." +
                   digits.substr(static_cast<std::size_t>(exp10 + 1));
        }
        return out;
    }
    out += digits.substr(0, 1);
    if (n > 1) out += "." + digits.substr(1);
    return out + "e" + std::to_string(exp10);
}

template <class F>
std::string Shortest(F v, int maxDigits) {
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    char b[64];
    for (int p = 1; p <= maxDigits; ++p) {
        std::snprintf(b, sizeof b, "%.*e", p - 1, static_cast<double>(v));
        bool back = false;
        if constexpr (sizeof(F) == sizeof(float))
            back = std::strtof(b, nullptr) == v;
        else
            back = std::strtod(b, nullptr) == v;
        if (back || p == maxDigits) break;
    }
    std::string digits;
    int e = 0;
    bool negative = false;
    SplitE(b, digits, e, negative);
    return Layout(negative, digits, e);
}

}  // namespace

std::string ShortestFloatText(float v) {
    if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
    return Shortest(v, 9);
}

std::string ShortestDoubleText(double v) {
    if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
    return Shortest(v, 17);
}

std::string ShortestFloatOfDoubleText(std::string_view Value) {
    if (!IsStrictNumber(Value)) return std::string(Value);
    const std::string t = pax::TrimWhite(Value);
    errno = 0;
    const double d = std::strtod(t.c_str(), nullptr);
    const float f = static_cast<float>(d);
    // Only a double that is exactly a float is shortened: anything else
    // is not the widened value of a FLOAT and is shown as it came.
    if (errno == ERANGE || !std::isfinite(d) || static_cast<double>(f) != d) return std::string(Value);
    return ShortestFloatText(f);
}

namespace {

// A plain number read by strtof or strtod; false beyond the type's range.
template <class F>
bool ReadNumber(std::string_view Value, F& out, F (*read)(const char*, char**)) {
    if (!IsStrictNumber(Value)) return false;
    const std::string t = pax::TrimWhite(Value);
    errno = 0;
    const F v = read(t.c_str(), nullptr);
    if (!std::isfinite(v) || (errno == ERANGE && v != 0 && std::fabs(v) > 1)) return false;
    out = v;
    return true;
}

}  // namespace

bool ReadFloatValue(std::string_view Value, float& out) { return ReadNumber<float>(Value, out, &std::strtof); }

bool ReadDoubleValue(std::string_view Value, double& out) { return ReadNumber<double>(Value, out, &std::strtod); }

std::string ExactDoubleLiteral(double v) {
    // Always with an exponent: MySQL reads a number without one as an
    // exact decimal, with one as a double.
    std::string s = ShortestDoubleText(v);
    if (s.find('e') == std::string::npos) s += "e0";
    return s;
}

std::optional<std::string> PlainDecimalText(std::string_view Value) {
    if (!IsStrictNumber(Value)) return std::nullopt;
    const std::string t = pax::TrimWhite(Value);
    std::size_t i = 0;
    std::string sign;
    if (t[i] == '+' || t[i] == '-') {
        if (t[i] == '-') sign = "-";
        ++i;
    }
    std::string intPart, fracPart;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') intPart += t[i++];
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') fracPart += t[i++];
    }
    long long exp10 = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        const std::string e = t.substr(i + 1);
        // A decimal column holds at most 65 digits: an exponent far beyond
        // that names no value it could hold.
        if (e.size() > 6) return std::nullopt;
        exp10 = std::atoll(e.c_str());
    }
    if (exp10 > 1000 || exp10 < -1000) return std::nullopt;
    // digits with the point after intPart.size() digits, moved by exp10.
    std::string digits = intPart + fracPart;
    long long point = static_cast<long long>(intPart.size()) + exp10;
    if (point < 0) {
        digits.insert(0, static_cast<std::size_t>(-point), '0');
        point = 0;
    }
    if (point > static_cast<long long>(digits.size())) digits.append(static_cast<std::size_t>(point) - digits.size(), '0');
    std::string ip = digits.substr(0, static_cast<std::size_t>(point));
    std::string fp = digits.substr(static_cast<std::size_t>(point));
    while (ip.size() > 1 && ip.front() == '0') ip.erase(0, 1);
    if (ip.empty()) ip = "0";
    while (!fp.empty() && fp.back() == '0') fp.pop_back();
    // Written as typed when no exponent moved the point: trailing zeros of
    // the fraction are kept then (a DECIMAL(5,2) shows 1.50).
    if (exp10 == 0) return sign + ip + (fracPart.empty() ? "" : "." + fracPart);
    return sign + ip + (fp.empty() ? "" : "." + fp);
}

}  // namespace kelvo
