// Tagged text: the message container of the whole system. A SubStr is an
// ordered list of named items that it writes as one text and fills back
// from such a text, in the tagged form "<Name>value</Name>" CR LF per item
// or in the fixed form (fields of fixed byte width, optionally preceded by
// a two-character length head).
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "paxCollection.h"
#include "paxErr.h"
#include "paxText.h"

enum xpSubStrFieldHead : int32_t {
    xpSubStrFieldHead_ALL_NULL = 0,
    xpSubStrFieldHead_FIRST_NULL = 1,
    xpSubStrFieldHead_All = 2,
};

// The variant type codes of the platform, so a code read from a value can
// be used directly.
enum xpSubStrVarType : int32_t {
    xpSubStrVarType_Integer = 2,
    xpSubStrVarType_Long = 3,
    xpSubStrVarType_Single = 4,
    xpSubStrVarType_Double = 5,
    xpSubStrVarType_Currency = 6,
    xpSubStrVarType_Date = 7,
    xpSubStrVarType_String = 8,
    xpSubStrVarType_Boolean = 11,
    xpSubStrVarType_Decimal = 14,
};

// Heads are written in decimal for Decimal and in hexadecimal for every
// other value.
enum xpFieldLenHeadType : int32_t {
    xpFieldLenHeadType_Hexadecimal = 0,
    xpFieldLenHeadType_Decimal = 1,
};

// A decimal number (type code 14).
struct SubStrDecimal {
    long double Value = 0;
    auto operator<=>(const SubStrDecimal&) const = default;
};

// The typed value of an item. monostate is the empty variant of a type code
// that has no conversion.
using SubStrValue = std::variant<std::monostate, int16_t, int32_t, float, double, pax::paxCurrency, pax::paxDate,
                                 std::string, bool, SubStrDecimal>;

class SubStr;
class SubStrItems;

class SubStrItem : public pax::paxOptResult {
public:
    // Use SubStr::AddItem or SubStrItems::Add.
    SubStrItem(int16_t SortNo, const std::string& Name, int32_t AlignStyle, int16_t DataLen, xpSubStrVarType DataType,
               const std::string& Remark, bool IsUseXmlString, int32_t FieldLenHeadType,
               const std::string& DefaStrValue, const std::string& LangKey);

    int16_t SortNo() const noexcept { return sortNo_; }
    const std::string& Name() const noexcept { return name_; }
    int16_t DataLen() const noexcept { return dataLen_; }
    xpSubStrVarType DataType() const noexcept { return dataType_; }
    const std::string& DefaStrValue() const noexcept { return defaStrValue_; }
    bool IsUseXmlString() const noexcept { return isUseXmlString_; }
    int32_t FieldLenHeadType() const noexcept { return fieldLenHeadType_; }
    const std::string& FieldDataLenHead() const noexcept { return fieldDataLenHead_; }
    const SubStrValue& Value() const noexcept { return value_; }

    const std::string& StrValue() const noexcept { return strValue_; }
    // Tagged form: stored as given. Fixed form: padded or cut to DataLen
    // bytes in AlignStyle and the length head recomputed.
    void SetStrValue(const std::string& v);
    int32_t AlignStyle() const noexcept { return alignStyle_; }
    // Re-pads the current value to DataLen with the new alignment.
    void SetAlignStyle(int32_t v);
    const std::string& Remark() const noexcept { return remark_; }
    void SetRemark(const std::string& v) { remark_ = v; }
    const std::string& LangKey() const noexcept { return langKey_; }
    void SetLangKey(const std::string& v) { langKey_ = v; }

private:
    friend class SubStr;
    friend class SubStrItems;
    // The same as the setters, raising run-time errors to the caller.
    void PutStrValue(const std::string& v);
    void PutAlignStyle(int32_t v);
    void PutInitialText(const std::string& v);  // as given, head untouched
    void PutHead(const std::string& h) { fieldDataLenHead_ = h; }
    void Recompute();

    int16_t sortNo_;
    std::string name_;
    std::string remark_;
    int16_t dataLen_;
    int32_t alignStyle_;
    xpSubStrVarType dataType_;
    std::string defaStrValue_;
    std::string langKey_;
    bool isUseXmlString_;
    int32_t fieldLenHeadType_;
    std::string strValue_;
    SubStrValue value_;
    std::string fieldDataLenHead_ = "00";
};

// The items of a SubStr, keyed by Name without regard to letter case, in
// insertion order, reached by 1-based position or by name.
class SubStrItems : public pax::paxOptResult {
public:
    using Ptr = std::shared_ptr<SubStrItem>;
    SubStrItems();

    int32_t Count() const noexcept { return items_.Count(); }
    // Null (with OptStatus set) when the position or name is not there.
    Ptr Item(int32_t index);
    Ptr Item(const std::string& name);
    bool Exists(const std::string& name) const { return items_.Exists(name); }
    // The item or null, leaving OptStatus alone.
    Ptr TryItem(std::string_view name) const { return items_.TryItem(name); }
    pax::paxCollection<SubStrItem>::const_iterator begin() const { return items_.begin(); }
    pax::paxCollection<SubStrItem>::const_iterator end() const { return items_.end(); }

    // Creates an item from all its attributes and appends it under its
    // name; null (OptStatus 457) when the name is already present.
    Ptr Add(int16_t SortNo, const std::string& Name, int32_t AlignStyle, int16_t DataLen, xpSubStrVarType DataType,
            const std::string& Remark, bool IsUseXmlString, int32_t FieldLenHeadType,
            const std::string& DefaStrValue, const std::string& LangKey);
    void Remove(const std::string& name);

private:
    friend class SubStr;
    // Raising forms for the owner.
    Ptr AddRaw(int16_t SortNo, const std::string& Name, int32_t AlignStyle, int16_t DataLen,
               xpSubStrVarType DataType, const std::string& Remark, bool IsUseXmlString, int32_t FieldLenHeadType,
               const std::string& DefaStrValue, const std::string& LangKey);
    void Clear() { items_.Clear(); }

    pax::paxCollection<SubStrItem> items_;
};

class SubStr : public pax::paxOptResult {
public:
    SubStr();

    // Adds an item; null and OptStatus != 0 when the name (in any letter
    // case) is already present.
    std::shared_ptr<SubStrItem> AddItem(const std::string& Name, const std::string& Remark = "", int16_t DataLen = 0,
                                        int32_t AlignStyle = xpAlign_Left,
                                        xpSubStrVarType DataType = xpSubStrVarType_String,
                                        const std::string& DefaStrValue = "", const std::string& LangKey = "");
    void ClearItems();
    // The item collection.
    ::SubStrItems& SubStrItems() noexcept { return items_; }
    const ::SubStrItems& SubStrItems() const noexcept { return items_; }

    // Tagged form of all items; values are written exactly as stored.
    std::string OutputXmlString(const std::string& WhatCall = "");
    // Sets every item's StrValue from a tagged text.
    void FillItemsByXML(const std::string& XmlInputMsg, const std::string& WhatCall = "");
    // Fixed form of all items; also kept in OutputString().
    std::string OutputString(const std::string& WhatCall);
    // The last fixed-form text produced.
    const std::string& OutputString() const noexcept { return outputString_; }
    // Sets every item's StrValue from a fixed-form text.
    void FillItems(const std::string& InputMsg, const std::string& WhatCall = "");
    // Appends a readable dump of the object to DebugFileName (the library's
    // DebugFilePath when that is empty). Secrets are masked.
    void LogDebugInf();

    bool IsUseXmlString() const noexcept { return isUseXmlString_; }
    void SetIsUseXmlString(bool v) noexcept { isUseXmlString_ = v; }
    bool IsRemoveSpace() const noexcept { return isRemoveSpace_; }
    void SetIsRemoveSpace(bool v) noexcept;
    xpSubStrFieldHead FieldLenHead() const noexcept { return fieldLenHead_; }
    void SetFieldLenHead(xpSubStrFieldHead v) noexcept;
    int32_t FieldLenHeadType() const noexcept { return fieldLenHeadType_; }
    void SetFieldLenHeadType(int32_t v) noexcept { fieldLenHeadType_ = v; }
    const std::string& DebugTitle() const noexcept { return debugTitle_; }
    void SetDebugTitle(const std::string& v) { debugTitle_ = v; }
    const std::string& DebugFileName() const noexcept { return debugFileName_; }
    void SetDebugFileName(const std::string& v) { debugFileName_ = v; }
    // Fixed-form byte length, computed on first read after a change.
    int32_t TotalLen();

protected:
    std::string ErrAppendData() const override { return {}; }

private:
    template <class F>
    auto Run(const char* op, F&& body);
    bool HasHead(int32_t position) const noexcept;  // 1-based position in the fixed form
    int32_t ComputeTotalLen() const;
    void DebugAfter(const char* op, const std::string& WhatCall);
    bool WriteDebugDump();
    void WriteErrRecord(const char* op);

    ::SubStrItems items_;
    bool isUseXmlString_ = true;
    xpSubStrFieldHead fieldLenHead_ = xpSubStrFieldHead_All;
    int32_t fieldLenHeadType_ = 0;
    bool isRemoveSpace_ = true;
    int32_t totalLen_ = 0;
    std::string outputString_;
    std::string debugFileName_;
    std::string debugTitle_;
    std::string lastLabel_;
    int32_t lastErrLine_ = 0;
};

// Reading and setting one field of a message by name. A message may lack a
// field (an older sender, a form of another code): reading it gives the
// empty text, as filling a form from a text without it does, and setting it
// does nothing (false).
std::string SubStrField(const SubStr& ss, std::string_view Name);
std::string SubStrField(const std::shared_ptr<SubStr>& ss, std::string_view Name);
bool SetSubStrField(SubStr& ss, std::string_view Name, const std::string& Value);
