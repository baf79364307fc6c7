// What a result asks of the connection that made it. The connection
// (KelvoApp) implements it, so a result needs to know nothing else of it
// and the connection alone knows both.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "paxErr.h"

class WebRecordset;
struct WebRecordsetSourceLink;

class WebRecordsetSource {
public:
    virtual int32_t RowsPerPage() const noexcept = 0;
    // The field list named for the next result; it is used up by taking it.
    virtual std::string TakeKnownFieldList() = 0;
    // Asks for the rows from moveRows on into rs; the outcome is the
    // source's own (SourceResult).
    virtual void ContinueFor(WebRecordset* rs, int32_t moveRows) = 0;
    virtual int32_t ReadAhead() const noexcept = 0;
    virtual void SetReadAhead(int32_t n) noexcept = 0;
    // The result after rs: made from heldText when the answer already held
    // it, else fetched. Null with a failure in SourceResult.
    virtual std::shared_ptr<WebRecordset> NextResultOf(const WebRecordset& rs, std::string&& heldText) = 0;
    virtual const pax::paxOptResult& SourceResult() const noexcept = 0;
    // Bumped by each new statement: a result of an older one fetches no more.
    virtual uint64_t StatementSerial() const noexcept = 0;
    virtual std::shared_ptr<WebRecordsetSourceLink> SourceLink() const = 0;
    // Keeps a shared source alive while its results live; null when the
    // source is not shared.
    virtual std::shared_ptr<const void> SourceHold() const = 0;

protected:
    ~WebRecordsetSource() = default;
};

// Lets results outlive their source without dangling: the source clears the
// pointer when it is released; hold keeps a shared source alive meanwhile.
struct WebRecordsetSourceLink {
    WebRecordsetSource* source = nullptr;
};
