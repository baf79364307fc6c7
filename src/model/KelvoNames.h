// Names as they are written in SQL, per database system, and the stored
// form of remarks.
//
// A name read from a remote catalogue can hold anything. Whatever quoting a
// record decides on, a name that is not a plain identifier of its system is
// written between the system's quote characters with the closing quote
// character doubled inside, so that it always means exactly that name and
// never changes the shape of the statement around it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "KelvoModelTypes.h"

namespace pax {

// True when name can stand unquoted in a statement of that system: it
// starts with a letter (or the system's other first characters) and holds
// only letters, digits and the system's identifier characters. Characters
// beyond ASCII count as letters, except the Unicode blanks. The empty name
// counts as plain (nothing to quote).
bool IsPlainIdentifier(std::string_view name, int32_t DBSType);

// True for the words that force quoting: "<" + upper-cased name + ">" in
// "<SELECT><UPDATE><INSERT><DELETE><FROM><ORDER><BY><GROUP><GRANT>".
bool IsQuotedReservedWord(std::string_view name);

// LS + name + RS with every RS inside the name doubled.
std::string QuoteIdentifier(std::string_view name, std::string_view LS, std::string_view RS);

// The quote characters a system's identifiers are written between when the
// record carries none: "[" "]" for SQL Server, Sybase and Access, the
// double quote for Oracle, Informix and DB2, the back quote for MySQL, none
// for the others.
std::string DefaultLeftSign(int32_t DBSType);
std::string DefaultRightSign(int32_t DBSType);

// Writes one part of a name. Quoted: between LS and RS (the system's
// default signs when the record has none); a quoted part whose signs are
// all empty stays as it is unless it is not plain. Not quoted: as it is
// when it is plain, else quoted all the same.
std::string SQLNamePart(std::string_view name, bool quoted, std::string_view LS, std::string_view RS,
                        int32_t DBSType);

// Stored form of a remark: "&" as "&amp;" first, then "<" as "&lt;" and
// ">" as "&gt;". Reading decodes "&lt;", "&gt;" and finally "&amp;", so
// remarks stored before "&" was encoded read as they always did.
std::string EncodeRemark(std::string_view remark);
std::string DecodeRemark(std::string_view stored);

// Value class of a column type: DataTypeID is a number for SQL Server,
// Informix, Sybase and the other systems (text that is not a number counts
// as 0) and a type name for Oracle and MySQL.
xpAdoDataTypeType GetDataTypeType(std::string_view DataTypeID, int32_t DBSType);

}  // namespace pax
