// Transaction messages: the table of transaction codes every process builds
// at start, each entry holding the code's message forms, which are also the
// buffers a message is composed in and filled from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "SubStr.h"
#include "paxCollection.h"

enum xpTxType : int32_t {
    xpTxType_XmlReqTitleResTitle = 0,
    xpTxType_XmlReqTitleResDetail = 1,
    xpTxType_XmlReqDetailResTitle = 2,
    xpTxType_XmlReqDetailResDetail = 3,
    xpTxType_FixReqTitleResTitle = 10,
    xpTxType_FixReqTitleResDetail = 11,
    xpTxType_FixReqDetailResTitle = 12,
    xpTxType_FixReqDetailResDetail = 13,
    xpTxType_DivReqTitleResTitle = 20,
    xpTxType_DivReqTitleResDetail = 21,
    xpTxType_DivReqDetailResTitle = 22,
    xpTxType_DivReqDetailResDetail = 23,
};

enum xpCopyWhatTxItemSubStr : int32_t {
    xpCopyWhatTxItemSubStr_ReqTitle = 0,
    xpCopyWhatTxItemSubStr_ResTitle = 1,
    xpCopyWhatTxItemSubStr_ReqDetail = 2,
    xpCopyWhatTxItemSubStr_ResDetail = 3,
};

class TxItem {
public:
    // Creates the title forms always and the detail forms the type names
    // (the units digit of the type decides).
    TxItem(const std::string& TxCode, xpTxType TxType, const std::string& Remark);

    const std::shared_ptr<SubStr>& SSReqTitle() const noexcept { return reqTitle_; }
    void SetSSReqTitle(std::shared_ptr<SubStr> v) { reqTitle_ = std::move(v); }
    const std::shared_ptr<SubStr>& SSReqDetail() const noexcept { return reqDetail_; }
    void SetSSReqDetail(std::shared_ptr<SubStr> v) { reqDetail_ = std::move(v); }
    const std::shared_ptr<SubStr>& SSResTitle() const noexcept { return resTitle_; }
    void SetSSResTitle(std::shared_ptr<SubStr> v) { resTitle_ = std::move(v); }
    const std::shared_ptr<SubStr>& SSResDetail() const noexcept { return resDetail_; }
    void SetSSResDetail(std::shared_ptr<SubStr> v) { resDetail_ = std::move(v); }
    const std::string& Remark() const noexcept { return remark_; }
    void SetRemark(const std::string& v) { remark_ = v; }
    xpTxType TxType() const noexcept { return txType_; }
    const std::string& TxCode() const noexcept { return txCode_; }

    // A new SubStr with copies of the field definitions (not the values) of
    // the chosen form. A form the type does not have raises an error.
    void CopySubStr(std::shared_ptr<SubStr>& ssAny, int32_t CopyWhat) const;

private:
    std::shared_ptr<SubStr> NewForm(const char* which) const;

    std::string txCode_;
    xpTxType txType_;
    std::string remark_;
    std::shared_ptr<SubStr> reqTitle_, reqDetail_, resTitle_, resDetail_;
    friend class TxItems;
};

// Copies the field definitions of one form into another, each item starting
// from its default value.
void CopySubStrFields(const SubStr& from, SubStr& to);

class TxItems {
public:
    // A code already present (in any letter case) raises the collection's
    // duplicate-key error; nothing is added.
    std::shared_ptr<TxItem> Add(const std::string& TxCode, xpTxType TxType, const std::string& Remark);
    // Absent codes and positions raise the collection's error.
    const std::shared_ptr<TxItem>& Item(int32_t index) const { return items_.Item(index); }
    const std::shared_ptr<TxItem>& Item(const std::string& TxCode) const { return items_.Item(TxCode); }
    std::shared_ptr<TxItem> TryItem(const std::string& TxCode) const { return items_.TryItem(TxCode); }
    int32_t Count() const noexcept { return items_.Count(); }
    void Remove(int32_t index) { items_.Remove(index); }
    void Remove(const std::string& TxCode) { items_.Remove(TxCode); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // A new, independent entry with the code, type, remark and field
    // definitions of the entry TxCode; none (and no error) when that fails.
    void CopyTxItem(const std::string& TxCode, std::shared_ptr<TxItem>& oTxItem) const noexcept;

private:
    pax::paxCollection<TxItem> items_;
};

// The transaction code of a message: the text between the first "<TxCode>"
// and the next "</TxCode>".
std::string TxCodeOf(const std::string& message);
