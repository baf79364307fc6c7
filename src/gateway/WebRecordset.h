// The recordset of a gateway answer: a forward-moving cursor over the rows
// that the answers so far delivered, which asks the gateway for the next
// slice when the reader passes the last row it holds, moves page by page,
// and moves to the next result of a statement that returns several.
//
// Answer text (after "OK"): "<Head>" with "RecordsAffected", "EOF" and
// "IsNextRecordset"; "<Fields>" with one "<Field Name=.. Type=.. DefinedSize=..>"
// per field; one "<RowValue>" per row holding "<~i_>value</~i_>" for field i.
// A value "<Null>" stands for SQL NULL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "paxCollection.h"
#include "paxErr.h"

#include "WebRecordsetSource.h"

class KelvoApp;

// Field types (numbers of the ADO DataTypeEnum), as the gateways send them.
enum xpDataTypeEnum : int32_t {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adIDispatch = 9,
    adError = 10,
    adBoolean = 11,
    adVariant = 12,
    adIUnknown = 13,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adUnsignedInt = 19,
    adBigInt = 20,
    adUnsignedBigInt = 21,
    adFileTime = 64,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adUserDefined = 132,
    adDBDate = 133,
    adDBTime = 134,
    adDBTimeStamp = 135,
    adChapter = 136,
    adPropVariant = 138,
    adVarNumeric = 139,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
};

class WebField : public pax::paxOptResult {
public:
    WebField(const std::string& Name, const std::string& DataType, int32_t DefinedSize);
    const std::string& Name() const noexcept { return name_; }
    // The value in the current row; "<Null>" for SQL NULL.
    const std::string& Value() const noexcept;
    // The same without a copy: valid until the recordset moves or is
    // released (readers of many rows use this).
    std::string_view ValueView() const noexcept { return copied_ ? std::string_view(value_) : view_; }
    const std::string& DataType() const noexcept { return dataType_; }
    int32_t DefinedSize() const noexcept { return definedSize_; }
    bool IsNull() const noexcept { return ValueView() == "<Null>"; }
    // A value that its reader shows in another form than it comes (a FLOAT
    // that a table's browse reads as the double it widens to): every
    // row's value of this field, NULL aside, goes through form.
    using ValueForm = std::string (*)(std::string_view);
    void SetValueForm(ValueForm form) noexcept {
        form_ = form;
        if (!copied_) SetView(view_);  // the current row too
    }

private:
    friend class WebRecordset;
    // A row's value is first a view into the held answer; it is copied
    // when asked for as a string, or before the answer goes away.
    void SetView(std::string_view v) noexcept {
        view_ = v;
        copied_ = false;
        if (form_ && !v.empty() && v != "<Null>") {
            try {
                value_ = form_(v);
                copied_ = true;
            } catch (...) {
                // Out of memory: the value as it came.
            }
        }
    }
    ValueForm form_ = nullptr;
    void Detach() const noexcept;
    std::string name_;
    std::string_view view_;
    mutable std::string value_;
    mutable bool copied_ = true;
    std::string dataType_;
    int32_t definedSize_;
};

// The fields of a result, keyed by name without regard to letter case.
class WebFields : public pax::paxOptResult {
public:
    using Ptr = std::shared_ptr<WebField>;
    WebFields();
    int32_t Count() const noexcept { return static_cast<int32_t>(order_.size()); }
    // By name; null (OptStatus set) when there is no such field.
    Ptr Item(const std::string& name);
    Ptr Item(const char* name) { return Item(std::string(name)); }
    // By 0-based position; null when out of range.
    Ptr Item(int32_t index);
    std::vector<Ptr>::const_iterator begin() const { return order_.begin(); }
    std::vector<Ptr>::const_iterator end() const { return order_.end(); }

private:
    friend class WebRecordset;
    void AddField(Ptr f);  // raises 457 for a name already present
    pax::paxCollection<WebField> items_;
    std::vector<Ptr> order_;
};

class WebRecordset : public pax::paxOptResult, public std::enable_shared_from_this<WebRecordset> {
public:
    // Made by its source (KelvoApp); an unbound recordset (null source) can
    // be filled from a text but fetches nothing.
    explicit WebRecordset(WebRecordsetSource* source, bool singleAnswer = false);
    ~WebRecordset() override;

    WebFields& Fields() noexcept { return *fields_; }
    int32_t CurrRowNo() const noexcept { return currRowNo_; }
    // True when there is no current row.
    bool IsEOF() const noexcept;
    int32_t RowsAffected() const noexcept { return rowsAffected_; }
    bool IsNextRecordset() const noexcept { return isNextRecordset_; }
    int32_t TotalPages() const noexcept;
    int32_t CurrPageNo() const noexcept;

    void MoveNext();
    void MoveFristPage();
    void MoveNextPage();
    void MovePrevPage();
    // The next result of a multi-result statement, or null.
    std::shared_ptr<WebRecordset> NextRecordset();

    // Library-internal: fills from an answer (text from offset on), and
    // the page move.
    void FillXmlText(std::string answer, std::size_t offset = 0);
    // Library-internal: fills from values already cut into cells (the result
    // pages of Oracle iSQL*Plus), all rows in one answer. A value may hold
    // any text, the answer format's own tags included. names: the column
    // names (an empty one becomes "Col" + position), or null for the bound
    // source's known field list.
    void FillTable(int32_t rowsAffected, const std::vector<std::string>* names,
                   const std::vector<std::vector<std::string>>& rows);
    void MovePage(int32_t n);
    // For a reader that goes through the whole result in order (an export):
    // later slices may be asked for ahead (the source's SetReadAhead). Returns
    // the setting replaced, -1 when the result has no connection.
    int32_t SetReadAhead(int32_t n);
    // Rows of the held answer (for tests and the benchmark).
    int32_t HeldRows() const noexcept { return static_cast<int32_t>(rows_.size()); }

private:
    friend class KelvoApp;
    struct Row {
        std::size_t b, e;   // the row text inside text_
        std::size_t spans;  // its field spans in spanBuf_
    };
    static constexpr uint32_t kNoSpan = 0xFFFFFFFFu;
    struct TagPat {
        uint64_t pat = 0, mask = 0;
        uint8_t len = 0;  // 0: no pattern (tag longer than 8 bytes)
    };
    void BuildTagPatterns(std::size_t n);
    struct LtScan;
    std::size_t ScanRow(std::string_view all, std::size_t vb, std::size_t n, uint32_t* spans, LtScan& sc) const;
    static constexpr std::size_t kOutOfOrder = static_cast<std::size_t>(-2);
    std::size_t ScanRowInOrder(std::string_view all, std::size_t vb, std::size_t n, uint32_t* spans,
                               LtScan& sc) const;
    WebRecordsetSource* Source() const noexcept;
    int32_t RowsPerPage() const noexcept;
    // Runs fill as one operation; a failure leaves the result empty.
    void Filling(const std::function<void()>& fill);
    void Fill(std::string&& answer, std::size_t offset);
    void FillCells(int32_t rowsAffected, const std::vector<std::string>* names,
                   const std::vector<std::vector<std::string>>& rows);
    // Attribute values are escaped as pax::XmlEscapeAttr writes them, in the
    // gateways' lists as in a known field list.
    void ParseFields(const std::string& list);
    void MoveNextRaw();
    void LoadRow(std::size_t k);
    void ResetPosition() noexcept;  // RowsPerPage written on the app
    void DetachFieldViews() noexcept;  // before the held answer changes

    std::shared_ptr<WebRecordsetSourceLink> link_;
    std::shared_ptr<const void> hold_;  // keeps a shared source alive
    std::unique_ptr<WebFields> fields_;
    int32_t currRowNo_ = 0;
    int32_t received_ = 0;   // number of the last row the answers delivered
    int32_t sliceBase_ = 0;  // rows before the first held row
    int32_t rowsAffected_ = 0;
    bool isNextRecordset_ = false;
    bool serverEnd_ = true;
    bool firstAnswer_ = true;
    bool singleAnswer_;
    bool busy_ = false;     // a public operation runs
    bool filling_ = false;  // an answer is being read
    int32_t beginRS_ = 1;
    uint64_t statementSerial_ = 0;
    std::string text_;          // the held answer
    // The results after this one when the gateway answered them all at once
    // (the answer text from the first one's start on).
    std::string nextResults_;
    std::vector<Row> rows_;
    // Per held row, per field: start and end of its value from the row's
    // start (kNoSpan when the field is absent).
    std::unique_ptr<uint32_t[]> spanBuf_;
    std::size_t spanLen_ = 0, spanCap_ = 0;
    void ReserveSpans(std::size_t cap);
    uint32_t* NewSpans(std::size_t k);
    std::vector<TagPat> startTags_, endTags_;
};
