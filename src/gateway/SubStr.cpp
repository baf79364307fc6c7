/*
 * Packs and unpacks fixed-width records made of named fields. A SubStrItem keeps one field's text,
 * aligned to DataLen, and recomputes its typed value after each change. SubStrItems is the keyed
 * list of items and refuses duplicate names. SubStr lays the items out in order, can put a
 * two-character length head before each one, and converts between the record text or an XML text
 * and the items. Its public operations go through Run, which leaves "Op...OK" or "Op..." plus the
 * error text. TotalLen is cached in totalLen_, which any change to the items or the head settings
 * sets back to zero.
 */
#include "SubStr.h"

#include <charconv>
#include <cstdio>
#include <type_traits>

#include "KelvoSettings.h"
#include "paxCodePage.h"

namespace {

// Text to a floating value by the numeric-text rule; 0 when it does not convert.
template <class T>
T ToFloat(const std::string& s) {
    // Text that fails the numeric-text rule gives 0 before any parsing is tried.
    if (!pax::IsNumericText(s)) return T(0);
    std::string t = pax::TrimWhite(s);
    // A trimmed text longer than two characters that starts with '&', such as the "&H" form that
    // HeadValue builds, is converted by ZoCLng instead of from_chars.
    if (t.size() > 2 && t[0] == '&') {
        try {
            return static_cast<T>(pax::ZoCLng(t));
        } catch (...) {
            return T(0);
        }
    }
    std::string clean;
    clean.reserve(t.size());
    // Thousands separators are dropped and a 'd' or 'D' exponent becomes 'e', so "1,234D2" becomes
    // "1234e2", which reads as 123400.
    for (char c : t) {
        if (c == ',') continue;
        clean.push_back((c == 'd' || c == 'D') ? 'e' : c);
    }
    const char* b = clean.data();
    const char* e = b + clean.size();
    // from_chars does not accept a leading '+', so it is skipped; a leading '-' stays.
    if (b != e && *b == '+') ++b;
    T v{};
    auto r = std::from_chars(b, e, v);
    // A range error or any unconsumed trailing character gives 0, never a partial value.
    if (r.ec != std::errc() || r.ptr != e) return T(0);
    return v;
}

// The typed value of a text; a conversion that fails never raises.
SubStrValue Convert(xpSubStrVarType type, const std::string& s, const SubStrValue& previous) {
    // Failures differ by type: Integer gives 0, while Long and Currency keep the previous value.
    switch (type) {
    case xpSubStrVarType_Integer:
        try {
            int32_t v = pax::ZoCLng(s);
            // A value outside the int16 range, such as 40000, gives 0 instead of wrapping.
            if (v < INT16_MIN || v > INT16_MAX) return int16_t(0);
            return static_cast<int16_t>(v);
        } catch (...) {
            return int16_t(0);
        }
    case xpSubStrVarType_Long:
        try {
            return pax::ZoCLng(s);
        } catch (...) {
            return previous;  // out of range: the value stays
        }
    case xpSubStrVarType_Single:
        return ToFloat<float>(s);
    case xpSubStrVarType_Double:
        return ToFloat<double>(s);
    case xpSubStrVarType_Currency:
        try {
            return pax::ZoCCur(s);
        } catch (...) {
            return previous;
        }
    case xpSubStrVarType_Date:
        return pax::ZoCDate(s);
    case xpSubStrVarType_String:
        return s;
    case xpSubStrVarType_Boolean:
        return pax::ZoCBool(s);
    case xpSubStrVarType_Decimal:
        return SubStrDecimal{ToFloat<long double>(s)};
    default:
        return std::monostate{};
    }
}

// Two-character length head of a value: the last two digits of n.
std::string HeadFor(int32_t n, int32_t headType) {
    // The "00" prefix pads and the last two characters are kept: 7 gives "007", then "07"; a
    // decimal 123 gives "23"; a hex 255 gives "FF". Longer lengths lose their leading digits.
    char b[32];
    if (headType == xpFieldLenHeadType_Decimal)
        std::snprintf(b, sizeof b, "00%d", n);
    else
        std::snprintf(b, sizeof b, "00%X", static_cast<unsigned>(n));
    std::string s = b;
    return s.substr(s.size() - 2);
}

// Value of a two-character head; 0 when it is not a number.
int32_t HeadValue(const std::string& head, int32_t headType) {
    try {
        // A decimal head "07" gives 7; a hex head "1F" is read as "&H1F". Text that is not
        // numeric, or that throws, gives 0.
        if (headType == xpFieldLenHeadType_Decimal) return pax::IsNumericText(head) ? pax::ZoCLng(head) : 0;
        std::string h = "&H" + head;
        return pax::IsNumericText(h) ? pax::ZoCLng(h) : 0;
    } catch (...) {
        return 0;
    }
}

// True for item names whose values are secrets (passwords, the handshake).
bool IsSecretItemName(const std::string& name) {
    if (name.empty()) return false;
    // The name is wrapped in a tag pair, and the item counts as secret if MaskSecrets changes that
    // probe, so dumps and error records follow one masking rule.
    std::string probe = "<" + name + ">x</" + name + ">";
    return pax::MaskSecrets(probe) != probe;
}

std::string RightAlign(const std::string& s, int32_t width) { return pax::StrAlign(s, width, xpAlign_Right); }

}  // namespace

// ---- SubStrItem ----

SubStrItem::SubStrItem(int16_t SortNo, const std::string& Name, int32_t AlignStyle, int16_t DataLen,
                       xpSubStrVarType DataType, const std::string& Remark, bool IsUseXmlString,
                       int32_t FieldLenHeadType, const std::string& DefaStrValue, const std::string& LangKey)
    : paxOptResult("SubStrItem"),
      sortNo_(SortNo),
      name_(Name),
      remark_(Remark),
      dataLen_(DataLen),
      alignStyle_(AlignStyle),
      dataType_(DataType),
      defaStrValue_(DefaStrValue),
      langKey_(LangKey),
      isUseXmlString_(IsUseXmlString),
      fieldLenHeadType_(FieldLenHeadType) {
    // A negative DataLen raises. The initial text is DefaStrValue or DataLen spaces, stored
    // without alignment and without a length head.
    if (DataLen < 0) pax::RaiseRunError(pax::paxErr_InvalidArgument, "Invalid procedure call or argument");
    PutInitialText(!DefaStrValue.empty() ? DefaStrValue : std::string(static_cast<std::size_t>(DataLen), ' '));
}

// The old value is passed in so a failed Long or Currency conversion keeps it.
void SubStrItem::Recompute() { value_ = Convert(dataType_, strValue_, value_); }

void SubStrItem::PutInitialText(const std::string& v) {
    strValue_ = v;
    Recompute();
}

// In XML mode the text is kept as given. Otherwise it is aligned to dataLen_, and the head comes
// from the byte length of the trimmed text, so "ab" in width 5 gets head "02".
void SubStrItem::PutStrValue(const std::string& v) {
    if (isUseXmlString_) {
        strValue_ = v;
    } else {
        strValue_ = pax::StrAlign(v, dataLen_, alignStyle_);
        fieldDataLenHead_ = HeadFor(pax::LenA(pax::Trim(strValue_)), fieldLenHeadType_);
    }
    Recompute();
}

void SubStrItem::PutAlignStyle(int32_t v) {
    // The existing text is realigned to the new style; the length head is left as it was.
    std::string padded = pax::StrAlign(strValue_, dataLen_, v);
    alignStyle_ = v;
    strValue_ = std::move(padded);
    Recompute();
}

// The public setter sets the log file and runs PutStrValue through RunOpt; SubStr calls the Put
// forms directly.
void SubStrItem::SetStrValue(const std::string& v) {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("StrValue", [&] { PutStrValue(v); });
}

void SubStrItem::SetAlignStyle(int32_t v) {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("AlignStyle", [&] { PutAlignStyle(v); });
}

// ---- SubStrItems ----

SubStrItems::SubStrItems() : paxOptResult("SubStrItems") {}

SubStrItems::Ptr SubStrItems::AddRaw(int16_t SortNo, const std::string& Name, int32_t AlignStyle, int16_t DataLen,
                                     xpSubStrVarType DataType, const std::string& Remark, bool IsUseXmlString,
                                     int32_t FieldLenHeadType, const std::string& DefaStrValue,
                                     const std::string& LangKey) {
    // A duplicate name raises KeyExists before any item is built.
    if (items_.Exists(Name))
        pax::RaiseRunError(pax::paxErr_KeyExists, "This key is already associated with an element of this collection");
    auto item = std::make_shared<SubStrItem>(SortNo, Name, AlignStyle, DataLen, DataType, Remark, IsUseXmlString,
                                             FieldLenHeadType, DefaStrValue, LangKey);
    return items_.Add(Name, std::move(item));
}

SubStrItems::Ptr SubStrItems::Add(int16_t SortNo, const std::string& Name, int32_t AlignStyle, int16_t DataLen,
                                  xpSubStrVarType DataType, const std::string& Remark, bool IsUseXmlString,
                                  int32_t FieldLenHeadType, const std::string& DefaStrValue,
                                  const std::string& LangKey) {
    // This is the public entry; AddRaw raises directly and serves SubStr, which wraps it in its
    // own Run.
    m_Err.SetLogFileName(KelvoLogFile());
    return RunOpt("Add", [&] {
        return AddRaw(SortNo, Name, AlignStyle, DataLen, DataType, Remark, IsUseXmlString, FieldLenHeadType,
                      DefaStrValue, LangKey);
    });
}

void SubStrItems::Remove(const std::string& name) {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("Remove", [&] { items_.Remove(name); });
}

SubStrItems::Ptr SubStrItems::Item(int32_t index) {
    return RunOpt("Item", [&] { return items_.Item(index); });
}

SubStrItems::Ptr SubStrItems::Item(const std::string& name) {
    return RunOpt("Item", [&] { return items_.Item(name); });
}

// ---- SubStr ----

SubStr::SubStr() : paxOptResult("SubStr") {
    // The line of a failure, for the debug error record.
    m_Err.ErrOcc = [this] { lastErrLine_ = m_Err.LineNumber(); };
}

// Runs one operation with the "Name..." result texts of this class:
// "Name...OK" on success, "Name..." + the error text on a failure.
template <class F>
auto SubStr::Run(const char* op, F&& body) {
    // lastErrLine_ is cleared so an error record only shows a line captured by ErrOcc during this
    // operation.
    m_Err.SetLogFileName(KelvoLogFile());
    lastErrLine_ = 0;
    const std::string head = std::string(op) + "...";
    // finish rewrites the result text with the "Op..." prefix and, on a failure in debug mode,
    // appends an error record.
    auto finish = [&] {
        if (OptStatus() == 0) {
            SetOpt(0, head + "OK");
        } else {
            SetOpt(OptStatus(), head + OptString());
            if (KelvoSettings().IsDebug) WriteErrRecord(op);
        }
    };
    // if constexpr picks on whether the body returns a value, so operations with and without a
    // result share one path.
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
        RunOpt(op, body);
        finish();
    } else {
        auto r = RunOpt(op, body);
        finish();
        return r;
    }
}

void SubStr::WriteErrRecord(const char* op) {
    std::string r;
    r += "<ErrOcc>\r\n";
    r += "<ErrPID>" + pax::ThreadIdText() + "\r\n";
    r += "<ErrTime>" + pax::ZoNow() + "\r\n";
    r += std::string("<ErrSub>SubStr.") + op + "\r\n";
    if (lastErrLine_ != 0) r += "<ErrLineNum>" + std::to_string(lastErrLine_) + "\r\n";
    r += "<ErrNum>" + std::to_string(OptStatus()) + "\r\n";
    // The description is masked before it is written, because error texts can carry secrets.
    r += "<ErrDesc>" + pax::MaskSecrets(OptString()) + "\r\n";
    r += "</ErrOcc>\r\n";
    const std::string& path = KelvoSettings().DebugFilePath;
    KelvoEnsureFileFolder(path);
    pax::AppendLog(path, r);
}

std::shared_ptr<SubStrItem> SubStr::AddItem(const std::string& Name, const std::string& Remark, int16_t DataLen,
                                            int32_t AlignStyle, xpSubStrVarType DataType,
                                            const std::string& DefaStrValue, const std::string& LangKey) {
    return Run("AddItem", [&] {
        // The new item's SortNo is the count plus one, and it takes this SubStr's current XML flag
        // and head type. The zeroed cache makes TotalLen include the new item.
        totalLen_ = 0;
        return items_.AddRaw(static_cast<int16_t>(items_.Count() + 1), Name, AlignStyle, DataLen, DataType, Remark,
                             isUseXmlString_, fieldLenHeadType_, DefaStrValue, LangKey);
    });
}

void SubStr::ClearItems() {
    Run("ClearItems", [&] {
        totalLen_ = 0;
        items_.Clear();
    });
}

void SubStr::SetIsRemoveSpace(bool v) noexcept {
    isRemoveSpace_ = v;
    // Trimmed values can only be cut apart by their heads, so turning trimming on forces heads on
    // every field.
    if (v) fieldLenHead_ = xpSubStrFieldHead_All;  // trimmed values need their heads
    totalLen_ = 0;
}

void SubStr::SetFieldLenHead(xpSubStrFieldHead v) noexcept {
    fieldLenHead_ = v;
    // Without a head on some fields a trimmed record cannot be split, so trimming is turned off.
    if (v == xpSubStrFieldHead_ALL_NULL || v == xpSubStrFieldHead_FIRST_NULL) isRemoveSpace_ = false;
    totalLen_ = 0;
}

bool SubStr::HasHead(int32_t position) const noexcept {
    // position counts from 1. All heads every field and ALL_NULL heads none; any other setting,
    // FIRST_NULL among them, heads every field but the first.
    return fieldLenHead_ == xpSubStrFieldHead_All || (position > 1 && fieldLenHead_ != xpSubStrFieldHead_ALL_NULL);
}

int32_t SubStr::ComputeTotalLen() const {
    int32_t sum = 0;
    for (const auto& it : items_) sum += it->DataLen();
    const int32_t n = items_.Count();
    // Items of lengths 4, 6 and 2 sum to 12; FIRST_NULL adds 4 (16 in all) and All adds 6 (18 in
    // all).
    if (fieldLenHead_ == xpSubStrFieldHead_FIRST_NULL && n > 0) sum += 2 * n - 2;
    else if (fieldLenHead_ == xpSubStrFieldHead_All) sum += 2 * n;
    return sum;
}

int32_t SubStr::TotalLen() {
    // Zero means stale, so a layout whose true total is 0 is recomputed on every call.
    if (totalLen_ == 0) totalLen_ = ComputeTotalLen();
    return totalLen_;
}

void SubStr::DebugAfter(const char* op, const std::string& WhatCall) {
    if (!KelvoSettings().IsDebug) return;
    lastLabel_ = std::string(op) + "_" + WhatCall;
    WriteDebugDump();
}

std::string SubStr::OutputXmlString(const std::string& WhatCall) {
    return Run("OutputXmlString", [&] {
        std::string out;
        // Each item becomes an element named after the item, holding its current text.
        for (const auto& it : items_) pax::XMLAddStr(out, it->Name(), it->StrValue(), xpXMLAddWhere_Both, true, 0);
        DebugAfter("OutputXmlString", WhatCall);
        return out;
    });
}

void SubStr::FillItemsByXML(const std::string& XmlInputMsg, const std::string& WhatCall) {
    Run("FillItemsByXML", [&] {
        // Elements are cut out of the working copy as they are consumed, so
        // a value that carries a whole tagged text is taken whole when its
        // item comes first.
        std::string work = XmlInputMsg;
        for (const auto& it : items_) {
            it->PutStrValue(std::string());
            // XmlGetStr reads from work, the shared copy that consumed elements are cut from, so
            // item order decides which item gets a nested text.
            it->PutStrValue(pax::XmlGetStr(work, it->Name()));
        }
        DebugAfter("FillItemsByXML", WhatCall);
    });
}

std::string SubStr::OutputString(const std::string& WhatCall) {
    return Run("OutputString", [&] {
        // Zeroing the cache makes the next TotalLen recompute it.
        totalLen_ = 0;
        outputString_.clear();
        std::string out;
        int32_t pos = 0;
        for (const auto& it : items_) {
            ++pos;
            // Each field is its head followed by its value. With trimming on, "ab   " with head
            // "02" becomes "02ab".
            if (HasHead(pos)) out += it->FieldDataLenHead();
            out += isRemoveSpace_ ? pax::Trim(it->StrValue()) : it->StrValue();
        }
        outputString_ = out;
        DebugAfter("OutputString", WhatCall);
        return out;
    });
}

void SubStr::FillItems(const std::string& InputMsg, const std::string& WhatCall) {
    Run("FillItems", [&] {
        // Positions and lengths count bytes of the multibyte (GB18030) form.
        std::string g = pax::Utf8ToGb18030(InputMsg);
        // take clamps both ends to the buffer but always advances at by n, so a short message
        // gives empty slices instead of failing.
        auto take = [&g](std::size_t& at, std::size_t n) {
            std::size_t b = at < g.size() ? at : g.size();
            // Comparing n with the bytes left avoids overflow in b + n.
            std::size_t e = (n > g.size() - b) ? g.size() : b + n;
            at = b + n;
            return pax::Gb18030SliceToUtf8(g, b, e);
        };
        // Each item is read as a two-character head plus that many bytes, then rebuilt padded so
        // the fixed-width pass below can read it: "02ab" for a left-aligned width-5 item becomes
        // "02ab   ".
        if (isRemoveSpace_) {
            // Expand the trimmed form into the padded one.
            std::string padded;
            std::size_t at = 0;
            for (const auto& it : items_) {
                std::string head = take(at, 2);
                int32_t n = HeadValue(head, it->FieldLenHeadType());
                // A head that reads as negative, such as "-1", counts as 0.
                if (n < 0) n = 0;
                std::string value = take(at, static_cast<std::size_t>(n));
                padded += head;
                if (n == 0)
                    padded.append(static_cast<std::size_t>(it->DataLen()), ' ');
                else
                    padded += pax::StrAlign(value, it->DataLen(), it->AlignStyle());
            }
            // padded was built from UTF-8 slices, so it goes back to GB18030 before the byte
            // positions below are used.
            g = pax::Utf8ToGb18030(padded);
        }
        const std::size_t total = static_cast<std::size_t>(TotalLen());
        // A short input is padded with spaces to TotalLen so every field reads its full width.
        if (g.size() < total) g.append(total - g.size(), ' ');
        std::size_t at = 0;
        int32_t pos = 0;
        for (const auto& it : items_) {
            ++pos;
            // Only fields that carry a head in the layout read two head bytes here; PutStrValue
            // below recomputes the item's head from its value when not in XML mode.
            if (HasHead(pos)) it->PutHead(take(at, 2));
            std::string raw = take(at, static_cast<std::size_t>(it->DataLen()));
            it->PutStrValue(pax::StrAlign(raw, it->DataLen(), it->AlignStyle()));
        }
        DebugAfter("FillItems", WhatCall);
    });
}

bool SubStr::WriteDebugDump() {
    // The SubStr's own debug file is used if set, else the settings path; with neither there is no
    // dump and the result is false.
    std::string path = debugFileName_.empty() ? KelvoSettings().DebugFilePath : debugFileName_;
    if (path.empty()) return false;
    int32_t nameWidth = 0;
    // The widest name, counted in bytes, sets the width of the name column.
    for (const auto& it : items_) nameWidth = std::max(nameWidth, pax::LenA(it->Name()));
    std::string d;
    d += "{{{" + debugTitle_ + "_" + lastLabel_ + "}}}\r\n";
    d += "[" + pax::ZoNow() + "][PID=" + pax::ThreadIdText() + "]\r\n";
    if (!isUseXmlString_) d += "[OutputString]=" + outputString_ + "\r\n";
    for (const auto& it : items_) {
        std::string mark;
        if (isUseXmlString_) mark = "[XML]";
        else if (it->AlignStyle() == xpAlign_Right) mark = "[Right ]";
        else if (it->AlignStyle() == xpAlign_Center) mark = "[Center]";
        else mark = "[Left  ]";
        // Secret items show "***"; the whole dump is masked again below.
        const std::string value = IsSecretItemName(it->Name()) ? std::string("***") : it->StrValue();
        d += "[" + RightAlign(std::to_string(it->SortNo()), 2) + "][" + RightAlign(it->Name(), nameWidth) + "][" +
             RightAlign(std::to_string(it->DataLen()), 2) + "]" + mark + "[(" + it->FieldDataLenHead() + ")]<<<" +
             value + ">>>(" + it->Remark() + ")\r\n";
    }
    // Values may carry whole tagged texts with passwords inside.
    d = pax::MaskSecrets(d);
    // The folder is created first; the result is whether the append succeeded.
    KelvoEnsureFileFolder(path);
    return pax::AppendLog(path, d);
}

void SubStr::LogDebugInf() {
    Run("LogDebugInf", [&] {
        // A dump that cannot be written becomes a PathFileAccess failure carrying the path.
        if (!WriteDebugDump()) {
            std::string path = debugFileName_.empty() ? KelvoSettings().DebugFilePath : debugFileName_;
            Fail("Can not append to the debug file \"" + path + "\"", pax::paxErr_PathFileAccess);
        }
    });
}

// ---- fields by name ----

std::string SubStrField(const SubStr& ss, std::string_view Name) {
    // A missing item gives "", the same as an item whose value is empty.
    auto item = ss.SubStrItems().TryItem(Name);
    return item ? item->StrValue() : std::string();
}

std::string SubStrField(const std::shared_ptr<SubStr>& ss, std::string_view Name) {
    // A null pointer gives "".
    return ss ? SubStrField(*ss, Name) : std::string();
}

bool SetSubStrField(SubStr& ss, std::string_view Name, const std::string& Value) {
    auto item = ss.SubStrItems().TryItem(Name);
    if (!item) return false;
    // The value goes through SetStrValue, so a failure is recorded on the item; the result is
    // false only when no item has that name.
    item->SetStrValue(Value);
    return true;
}
