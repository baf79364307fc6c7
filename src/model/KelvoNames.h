// The stored form of remarks.
//
// How names are written in SQL, per database system, is the dialects'
// (dialect/KelvoDialect.h).
#pragma once

#include <string>
#include <string_view>

namespace pax {

// Stored form of a remark: "&" as "&amp;" first, then "<" as "&lt;" and
// ">" as "&gt;". Reading decodes "&lt;", "&gt;" and finally "&amp;", so
// remarks stored before "&" was encoded read as they always did.
std::string EncodeRemark(std::string_view remark);
std::string DecodeRemark(std::string_view stored);

}  // namespace pax
