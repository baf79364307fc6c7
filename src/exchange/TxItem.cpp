/*
 * Builds transaction descriptions, each a code, a type and a remark with up to four field layouts,
 * and copies them deeply. Request and answer titles always exist; the type decides which details
 * exist. TxItems keeps descriptions by code. CopyTxItem and CopySubStr hand out new layouts with
 * the same fields, so a caller can fill one without changing the registered one. Field lists are
 * copied through CopySubStrFields.
 */
#include "TxItem.h"

#include "KelvoSettings.h"
#include "paxText.h"

namespace {

// The last decimal digit of the type picks the details: 2 gives a request detail, 1 an answer
// detail, 3 both. For example, type 13 gets both details and type 20 gets neither.
bool HasReqDetail(xpTxType t) { return (t % 10) == 2 || (t % 10) == 3; }
bool HasResDetail(xpTxType t) { return (t % 10) == 1 || (t % 10) == 3; }

}  // namespace

TxItem::TxItem(const std::string& TxCode, xpTxType TxType, const std::string& Remark)
    : txCode_(TxCode), txType_(TxType), remark_(Remark) {
    reqTitle_ = NewForm("ReqTitle");
    resTitle_ = NewForm("ResTitle");
    if (HasReqDetail(TxType)) reqDetail_ = NewForm("ReqDetail");
    if (HasResDetail(TxType)) resDetail_ = NewForm("ResDetail");
}

std::shared_ptr<SubStr> TxItem::NewForm(const char* which) const {
    auto s = std::make_shared<SubStr>();
    // For code "A1" and remark "x", the request title reads "A1[x][ReqTitle]".
    s->SetDebugTitle(txCode_ + "[" + remark_ + "][" + which + "]");
    s->SetDebugFileName(KelvoSettings().TempPath + "/TxDebug.txt");
    return s;
}

void CopySubStrFields(const SubStr& from, SubStr& to) {
    for (const auto& it : from.SubStrItems()) {
        auto added = to.SubStrItems().Add(it->SortNo(), it->Name(), it->AlignStyle(), it->DataLen(), it->DataType(),
                                          it->Remark(), it->IsUseXmlString(), it->FieldLenHeadType(),
                                          it->DefaStrValue(), it->LangKey());
        // Stops at the first field that fails to add, so the fields added before it stay in `to`.
        if (!added) pax::RaiseRunError(to.SubStrItems().OptStatus(), to.SubStrItems().OptString());
    }
}

void TxItem::CopySubStr(std::shared_ptr<SubStr>& ssAny, int32_t CopyWhat) const {
    const std::shared_ptr<SubStr>* src = nullptr;
    switch (CopyWhat) {
    case xpCopyWhatTxItemSubStr_ReqTitle:
        src = &reqTitle_;
        break;
    case xpCopyWhatTxItemSubStr_ResTitle:
        src = &resTitle_;
        break;
    case xpCopyWhatTxItemSubStr_ReqDetail:
        src = &reqDetail_;
        break;
    case xpCopyWhatTxItemSubStr_ResDetail:
        src = &resDetail_;
        break;
    default:
        pax::RaiseRunError(pax::paxErr_InvalidArgument, "Invalid procedure call or argument");
    }
    // A detail that the type never created is null here and raises error 91.
    if (!*src) pax::RaiseRunError(91, "Object variable or With block variable not set");
    // The copy gets the fields only, without the debug title or file that NewForm sets.
    auto copy = std::make_shared<SubStr>();
    CopySubStrFields(**src, *copy);
    ssAny = std::move(copy);
}

std::shared_ptr<TxItem> TxItems::Add(const std::string& TxCode, xpTxType TxType, const std::string& Remark) {
    auto item = std::make_shared<TxItem>(TxCode, TxType, Remark);
    items_.Add(TxCode, item);
    return item;
}

void TxItems::CopyTxItem(const std::string& TxCode, std::shared_ptr<TxItem>& oTxItem) const noexcept {
    try {
        const auto& src = items_.Item(TxCode);
        auto copy = std::make_shared<TxItem>(src->TxCode(), src->TxType(), src->Remark());
        CopySubStrFields(*src->SSReqTitle(), *copy->SSReqTitle());
        CopySubStrFields(*src->SSResTitle(), *copy->SSResTitle());
        // Both copies are built with the same type, so each detail exists in both or in neither.
        if (src->SSReqDetail() && copy->SSReqDetail()) CopySubStrFields(*src->SSReqDetail(), *copy->SSReqDetail());
        if (src->SSResDetail() && copy->SSResDetail()) CopySubStrFields(*src->SSResDetail(), *copy->SSResDetail());
        oTxItem = std::move(copy);
    } catch (...) {
        oTxItem.reset();
    }
}

std::string TxCodeOf(const std::string& message) {
    std::string m = message;
    return pax::GetStr(m, "<TxCode>", "</TxCode>", false);
}
