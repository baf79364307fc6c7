#include "WebRecordset.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "KelvoSettings.h"
#include "KelvoText.h"
#include "paxCodePage.h"
#include "paxEventLoop.h"
#include "paxText.h"

namespace {

constexpr std::size_t npos = std::string::npos;

using pax::FindBytes;

// The first element named sign at or after from, with the end tag searched
// from one character beyond the start tag (the rule of the tag functions).
struct Element {
    bool found = false;
    std::size_t start = 0, end = 0;  // the whole element
    std::size_t vb = 0, ve = 0;      // its value
};

Element FindElement(std::string_view text, std::string_view sign, std::size_t from) {
    std::string b = "<" + std::string(sign) + ">";
    std::string e = "</" + std::string(sign) + ">";
    Element el;
    std::size_t p = FindBytes(text, b, from);
    if (p == npos) return el;
    std::size_t vb = p + b.size();
    if (vb >= text.size()) return el;
    std::size_t q = FindBytes(text, e, vb + pax::Utf8CharLen(text, vb));
    if (q == npos) return el;
    el.found = true;
    el.start = p;
    el.end = q + e.size();
    el.vb = vb;
    el.ve = q;
    return el;
}

// A numeric text as "is it not zero"; nullopt when it is not a number.
std::optional<bool> NonZero(const std::string& s) {
    if (!pax::IsNumericText(s)) return std::nullopt;
    try {
        return pax::ZoCCur(s).Scaled != 0;
    } catch (...) {
        return true;  // too large for the conversion, and so not zero
    }
}

std::string Msg(const char* key, const char* text) { return KelvoText("Main", key, text); }

inline uint64_t Load8(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

const uint64_t kRowEnd8 = Load8("</RowValue>");   // "</RowVal"
const uint64_t kRowStart8 = Load8("<RowValue>");  // "<RowValu"

}  // namespace

// Finds the "<" of a text 64 bytes at a time: the positions of one block
// are kept as a bit mask, so the many tags of a row cost a bit scan each.
// Rows are contiguous, so the mask carries over from one row to the next.
struct WebRecordset::LtScan {
    const char* base;
    std::size_t size;
    std::size_t blk = npos;  // start of the block whose mask is held (none: npos)
    uint64_t mask = 0;

    void Load(std::size_t at) {
        blk = at;
        // The next address depends on the last tag, which hides the stream
        // from the hardware prefetcher: ask for the bytes ahead.
        __builtin_prefetch(base + at + 1024);
        const std::size_t left = size - at;
        if (left >= 64) {
#if defined(__SSE2__)
            const __m128i lt = _mm_set1_epi8('<');
            const char* q = base + at;
            auto part = [&](int k) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * k));
                return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lt))));
            };
            mask = part(0) | (part(1) << 16) | (part(2) << 32) | (part(3) << 48);
            return;
#else
            mask = 0;
            for (std::size_t i = 0; i < 64; ++i)
                if (base[at + i] == '<') mask |= uint64_t(1) << i;
            return;
#endif
        }
        mask = 0;
        for (std::size_t i = 0; i < left; ++i)
            if (base[at + i] == '<') mask |= uint64_t(1) << i;
    }
    // The first "<" at or after p, or npos.
    std::size_t Next(std::size_t p) {
        for (;;) {
            if (p >= size) return npos;
            if (blk == npos || p - blk >= 64) Load(p);  // also when p < blk (unsigned)
            const uint64_t m = mask & (~uint64_t(0) << (p - blk));
            if (m) return blk + static_cast<std::size_t>(__builtin_ctzll(m));
            p = blk + 64;
        }
    }
};

// ---- WebField, WebFields ----

WebField::WebField(const std::string& Name, const std::string& DataType, int32_t DefinedSize)
    : paxOptResult("WebField"), name_(Name), dataType_(DataType), definedSize_(DefinedSize) {}

void WebField::Detach() const noexcept {
    if (copied_) return;
    try {
        value_.assign(view_.data(), view_.size());
    } catch (...) {
        value_.clear();  // out of memory: an empty value, never a dangling one
    }
    copied_ = true;
}

const std::string& WebField::Value() const noexcept {
    Detach();
    return value_;
}

WebFields::WebFields() : paxOptResult("WebFields") {}

WebFields::Ptr WebFields::Item(const std::string& name) {
    return RunOpt("Item", [&] { return items_.Item(name); });
}

WebFields::Ptr WebFields::Item(int32_t index) {
    return RunOpt("Item", [&] {
        if (index < 0 || index >= Count()) pax::RaiseRunError(pax::paxErr_SubscriptRange, "Subscript out of range");
        return order_[static_cast<std::size_t>(index)];
    });
}

void WebFields::AddField(Ptr f) {
    const std::string name = f->Name();
    items_.Add(name, f);
    order_.push_back(std::move(f));
}

// ---- WebRecordset ----

WebRecordset::WebRecordset(WebRecordsetSource* source, bool singleAnswer)
    : paxOptResult("WebRecordset"), fields_(std::make_unique<WebFields>()), singleAnswer_(singleAnswer) {
    if (source) {
        link_ = source->SourceLink();
        hold_ = source->SourceHold();
    }
}

WebRecordset::~WebRecordset() { DetachFieldViews(); }

void WebRecordset::DetachFieldViews() noexcept {
    if (fields_)
        for (const auto& f : fields_->order_) f->Detach();
}

WebRecordsetSource* WebRecordset::Source() const noexcept { return link_ ? link_->source : nullptr; }

int32_t WebRecordset::RowsPerPage() const noexcept {
    WebRecordsetSource* app = Source();
    return app ? app->RowsPerPage() : 50;
}

bool WebRecordset::IsEOF() const noexcept {
    if (currRowNo_ < received_) return false;
    if (currRowNo_ == received_) return received_ == 0;
    return serverEnd_;
}

int32_t WebRecordset::TotalPages() const noexcept {
    const int32_t rpp = RowsPerPage();
    return rpp < 1 ? 0 : (received_ + rpp - 1) / rpp;
}

int32_t WebRecordset::CurrPageNo() const noexcept {
    const int32_t rpp = RowsPerPage();
    return rpp < 1 ? 0 : (currRowNo_ + rpp - 1) / rpp;
}

void WebRecordset::ResetPosition() noexcept {
    currRowNo_ = 0;
    received_ = 0;
    sliceBase_ = 0;
}

void WebRecordset::Filling(const std::function<void()>& fill) {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("FillXmlText", [&] {
        if (filling_) Fail(Msg("__RecordsetBusy", "This result is busy with another operation."));
        filling_ = true;
        try {
            fill();
        } catch (...) {
            // Nothing half-filled stays: the result is empty and at its end.
            DetachFieldViews();
            filling_ = false;
            received_ = 0;
            sliceBase_ = 0;
            serverEnd_ = true;
            rows_.clear();
            spanLen_ = 0;
            text_.clear();
            throw;
        }
        filling_ = false;
    });
}

void WebRecordset::FillXmlText(std::string answer, std::size_t offset) {
    Filling([&] { Fill(std::move(answer), offset); });
}

void WebRecordset::FillTable(int32_t rowsAffected, const std::vector<std::string>* names,
                             const std::vector<std::vector<std::string>>& rows) {
    Filling([&] { FillCells(rowsAffected, names, rows); });
}

void WebRecordset::FillCells(int32_t rowsAffected, const std::vector<std::string>* names,
                             const std::vector<std::vector<std::string>>& rows) {
    DetachFieldViews();
    text_.clear();
    rows_.clear();
    spanLen_ = 0;
    fields_ = std::make_unique<WebFields>();
    received_ = 0;
    sliceBase_ = 0;
    currRowNo_ = 0;
    firstAnswer_ = false;
    rowsAffected_ = rowsAffected;
    serverEnd_ = true;
    isNextRecordset_ = false;

    // The known list is used up by this result, as by a gateway answer.
    std::string known;
    if (WebRecordsetSource* app = Source()) known = app->TakeKnownFieldList();
    if (names) {
        int32_t position = 0;
        for (const std::string& name : *names) {
            ++position;
            fields_->AddField(
                std::make_shared<WebField>(name.empty() ? "Col" + std::to_string(position) : name, std::string(), 0));
        }
    } else if (!known.empty()) {
        ParseFields(known);
    }
    const std::size_t n = static_cast<std::size_t>(fields_->Count());
    if (n == 0) return;

    // The values side by side in one text; each row's spans point at them,
    // so a value is never searched for and cannot leave its cell.
    std::size_t bytes = 0;
    for (const auto& r : rows)
        for (const auto& v : r) bytes += v.size();
    text_.reserve(bytes);
    rows_.reserve(rows.size());
    ReserveSpans(rows.size() * 2 * n);
    for (const auto& r : rows) {
        const std::size_t b = text_.size();
        const std::size_t at = spanLen_;
        uint32_t* spans = NewSpans(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
            if (i < r.size() && text_.size() - b + r[i].size() < kNoSpan) {
                spans[2 * i] = static_cast<uint32_t>(text_.size() - b);
                text_ += r[i];
                spans[2 * i + 1] = static_cast<uint32_t>(text_.size() - b);
            } else {
                spans[2 * i] = spans[2 * i + 1] = kNoSpan;
            }
        }
        rows_.push_back({b, text_.size(), at});
    }
    received_ = static_cast<int32_t>(rows_.size());
    MoveNextRaw();
}

void WebRecordset::Fill(std::string&& answer, std::size_t offset) {
    // The answer is kept whole; rows are spans of it. The previous answer's
    // rows go now, so memory stays bounded by one answer.
    DetachFieldViews();
    text_ = std::move(answer);
    rows_.clear();
    // An answer of all results: this one ends at the first mark. A value
    // never holds "<~" (the gateways refuse it), so the mark is never data.
    if (firstAnswer_) {
        static constexpr std::string_view kNextResult = "<~NextRS~>";
        if (std::size_t q = FindBytes(text_, kNextResult, std::min(offset, text_.size())); q != npos) {
            nextResults_.assign(text_, q + kNextResult.size(), std::string::npos);
            text_.resize(q);
        }
    }
    const std::string_view all(text_);
    const std::size_t from = offset > all.size() ? all.size() : offset;

    Element head = FindElement(all, "Head", from);
    if (!head.found) {
        // "<Head></Head>": present, and empty (the end tag rule skips it).
        if (std::size_t p = FindBytes(all, "<Head></Head>", from); p != npos) {
            head.found = true;
            head.start = p;
            head.vb = head.ve = p + 6;
            head.end = p + 13;
        }
    }
    std::string headText = head.found ? std::string(all.substr(head.vb, head.ve - head.vb)) : std::string();
    // "Fields" is searched as if "Head" had been cut out already.
    Element fieldsEl = FindElement(all, "Fields", from);
    if (fieldsEl.found && head.found && fieldsEl.start >= head.start && fieldsEl.start < head.end)
        fieldsEl = FindElement(all, "Fields", head.end);

    if (firstAnswer_) {
        fields_ = std::make_unique<WebFields>();
        received_ = 0;
        sliceBase_ = 0;
        currRowNo_ = 0;
        firstAnswer_ = false;
        if (!head.found) Fail(Msg("__AnswerNoHead", "The gateway answer has no result head; it is damaged or cut short."));
        std::string ra = pax::XmlGetStr(headText, "RecordsAffected");
        try {
            rowsAffected_ = pax::IsNumericText(ra) ? pax::ZoCLng(ra) : 0;
        } catch (...) {
            rowsAffected_ = 0;
        }
        serverEnd_ = NonZero(pax::XmlGetStr(headText, "EOF")).value_or(true);
        isNextRecordset_ = NonZero(pax::XmlGetStr(headText, "IsNextRecordset")).value_or(false);

        std::string list;
        if (WebRecordsetSource* app = Source()) list = app->TakeKnownFieldList();
        if (list.empty()) {
            if (fieldsEl.found)
                list = std::string(all.substr(fieldsEl.vb, fieldsEl.ve - fieldsEl.vb));
            else if (FindBytes(all, "<Fields>", from) != npos)
                Fail(Msg("__AnswerBadField", "The field descriptions of the gateway answer are damaged or cut short."));
        }
        if (list.empty()) {
            serverEnd_ = true;
            return;
        }
        ParseFields(list);
        if (fields_->Count() == 0) {
            serverEnd_ = true;
            return;
        }
    } else {
        std::optional<bool> eof;
        if (head.found) eof = NonZero(pax::XmlGetStr(headText, "EOF"));
        if (!eof) Fail(Msg("__AnswerBadEOF", "The gateway answer has no valid end-of-result mark (EOF)."));
        serverEnd_ = *eof;
        if (fields_->Count() == 0) {
            serverEnd_ = true;
            return;
        }
    }

    // Rows, in order; a "RowValue" inside the cut head or field list does not count.
    auto inCut = [&](std::size_t p) {
        return (head.found && p >= head.start && p < head.end) ||
               (fieldsEl.found && p >= fieldsEl.start && p < fieldsEl.end);
    };
    const std::size_t n = static_cast<std::size_t>(fields_->Count());
    if (startTags_.size() != n) BuildTagPatterns(n);
    spanLen_ = 0;
    LtScan sc{all.data(), all.size()};
    pax::SteadyTime lastEvents = pax::SteadyNow();
    std::size_t pos = from;
    for (;;) {
        // The next "<RowValue>" (usually right where the last row ended).
        std::size_t p = (pos + 10 <= all.size() && Load8(all.data() + pos) == kRowStart8 && all[pos + 8] == 'e' &&
                         all[pos + 9] == '>')
                            ? pos
                            : FindBytes(all, "<RowValue>", pos);
        if (p == npos) break;
        if (inCut(p)) {
            pos = head.found && p >= head.start && p < head.end ? head.end : fieldsEl.end;
            continue;
        }
        const std::size_t vb = p + 10;
        const std::size_t at = spanLen_;
        uint32_t* spans = NewSpans(2 * n);
        std::size_t e = ScanRowInOrder(all, vb, n, spans, sc);
        if (e == kOutOfOrder) {
            std::fill_n(spans, 2 * n, kNoSpan);
            e = ScanRow(all, vb, n, spans, sc);
        }
#ifdef KELVO_CHECK_ROW_SCAN
        // Fuzz builds: the in-order scan must agree with the general one.
        else {
            std::vector<uint32_t> check(2 * n, kNoSpan);
            LtScan fresh{all.data(), all.size()};
            if (ScanRow(all, vb, n, check.data(), fresh) != e || !std::equal(check.begin(), check.end(), spans))
                std::abort();
        }
#endif
        if (e == npos) {
            spanLen_ = at;
            // "<RowValue></RowValue>" at the very end is an empty last row
            // (nothing follows); anything else was cut or damaged.
            if (all.compare(vb, 11, "</RowValue>") != 0)
                Fail(Msg("__AnswerBadRow", "The gateway answer ends inside a row; it is damaged or cut short."));
            break;
        }
        if (rows_.empty()) {
            // Room for as many rows as the first one's size suggests, so a
            // large answer is not copied over and over as the lists grow.
            const std::size_t est = (all.size() - vb) / (e + 11 - p) + 1;
            rows_.reserve(std::min<std::size_t>(est + est / 8, all.size() / 22 + 1));
            ReserveSpans(rows_.capacity() * 2 * n);
        }
        rows_.push_back({vb, e, at});
        pos = e + 11;
        // Stay responsive on very large answers.
        if ((rows_.size() & 1023) == 0 && pax::SteadyNow() - lastEvents >= pax::Millis(10)) {
            pax::DoEvents();
            lastEvents = pax::SteadyNow();
        }
    }

    sliceBase_ = received_;
    received_ += static_cast<int32_t>(rows_.size());
    // A slice without rows ends the result, whatever the gateway says:
    // asking again would bring the same nothing.
    if (rows_.empty()) serverEnd_ = true;
    MoveNextRaw();
}

void WebRecordset::ParseFields(const std::string& list) {
    static const std::string_view B = "<Field ";
    std::size_t pos = 0;
    int32_t position = 0;
    for (;;) {
        std::size_t b = FindBytes(list, B, pos);
        if (b == npos) break;
        std::size_t vb = b + B.size();
        std::size_t e = vb < list.size() ? list.find('>', vb + pax::Utf8CharLen(list, vb)) : npos;
        if (e == npos)
            Fail(Msg("__AnswerBadField", "The field descriptions of the gateway answer are damaged or cut short."));
        std::string part = list.substr(vb, e - vb);
        pos = e + 1;
        ++position;
        auto attr = [&part](const std::string& name) -> std::string {
            const std::string emptyForm = name + "=\"\"";
            if (std::size_t p = part.find(emptyForm); p != npos) {
                part.erase(p, emptyForm.size());
                return {};
            }
            const std::string lead = name + "=\"";
            std::size_t p = part.find(lead);
            if (p == npos) return {};
            std::size_t q = part.find('"', p + lead.size());
            if (q == npos) return {};
            return part.substr(p + lead.size(), q - p - lead.size());
        };
        // Attribute values are escaped as in XML (&amp; &quot; &lt; &gt;),
        // so a name may hold the double quote, "<" and ">" and still read
        // exactly; a name without "&" reads as it is sent.
        std::string name = pax::XmlUnescapeAttr(attr("Name"));
        std::string type = pax::XmlUnescapeAttr(attr("Type"));
        std::string size = pax::XmlUnescapeAttr(attr("DefinedSize"));
        int32_t definedSize = 0;
        try {
            definedSize = pax::IsNumericText(size) ? pax::ZoCLng(size) : 0;
        } catch (...) {
            definedSize = 0;
        }
        if (name.empty()) name = "Col" + std::to_string(position);
        fields_->AddField(std::make_shared<WebField>(name, type, definedSize));
    }
}

void WebRecordset::ReserveSpans(std::size_t cap) {
    if (cap <= spanCap_) return;
    std::unique_ptr<uint32_t[]> buf(new uint32_t[cap]);
    if (spanLen_) std::memcpy(buf.get(), spanBuf_.get(), spanLen_ * sizeof(uint32_t));
    spanBuf_ = std::move(buf);
    spanCap_ = cap;
}

uint32_t* WebRecordset::NewSpans(std::size_t k) {
    if (spanLen_ + k > spanCap_) ReserveSpans(std::max(spanCap_ * 2, spanLen_ + k + 256));
    uint32_t* p = spanBuf_.get() + spanLen_;
    spanLen_ += k;
    return p;
}

void WebRecordset::BuildTagPatterns(std::size_t n) {
    // "<~i_>" and "</~i_>" as 8-byte patterns, so the expected tags of a
    // row are recognised with one load and one compare.
    startTags_.assign(n, TagPat{});
    endTags_.assign(n, TagPat{});
    for (std::size_t i = 0; i < n; ++i) {
        const std::string st = "<~" + std::to_string(i) + "_>";
        const std::string et = "</~" + std::to_string(i) + "_>";
        for (auto [tag, out] : {std::pair{&st, &startTags_[i]}, std::pair{&et, &endTags_[i]}}) {
            if (tag->size() > 8) continue;  // very wide rows: the general path
            char buf[8] = {0};
            std::memcpy(buf, tag->data(), tag->size());
            out->pat = Load8(buf);
            out->mask = tag->size() == 8 ? ~uint64_t(0) : ((uint64_t(1) << (8 * tag->size())) - 1);
            out->len = static_cast<uint8_t>(tag->size());
        }
    }
}

// The row as the gateways write it: each field's start tag right where the
// previous element ended, no tag of ours and no row end inside a value, the
// row's end right after the last field. Fills every span and returns the
// row's end, or kOutOfOrder for any other row, which the general scan below
// then reads from its start (it gives the same spans for rows of this form).
std::size_t WebRecordset::ScanRowInOrder(std::string_view all, std::size_t vb, std::size_t n, uint32_t* spans,
                                         LtScan& sc) const {
    const char* base = all.data();
    const std::size_t size = all.size();
    const TagPat* starts = startTags_.data();
    const TagPat* ends = endTags_.data();
    std::size_t p = vb;
    for (std::size_t i = 0; i < n; ++i) {
        const TagPat& st = starts[i];
        const TagPat& et = ends[i];
        if (!st.len || !et.len || p + 8 > size || (Load8(base + p) & st.mask) != st.pat) return kOutOfOrder;
        const std::size_t v = p + st.len;
        std::size_t q = v;
        for (;;) {
            q = sc.Next(q);
            if (q == npos || q + 8 > size) return kOutOfOrder;
            const char* c = base + q;
            if ((Load8(c) & et.mask) == et.pat) break;
            if (c[1] == '~' || (c[1] == '/' && (c[2] == '~' || c[2] == 'R'))) return kOutOfOrder;
            ++q;
        }
        // An empty value: the end tag is searched from one character on.
        if (q == v || q - vb >= kNoSpan) return kOutOfOrder;
        spans[2 * i] = static_cast<uint32_t>(v - vb);
        spans[2 * i + 1] = static_cast<uint32_t>(q - vb);
        p = q + et.len;
    }
    const char* c = base + p;
    if (p + 11 <= size && Load8(c) == kRowEnd8 && c[8] == 'u' && c[9] == 'e' && c[10] == '>') return p;
    return kOutOfOrder;
}

// One pass over a row from vb: the first start tag "<~i_>" of each field
// and the first end tag "</~i_>" after it (as the tag functions find them),
// and the row's end, the first "</RowValue>" after its start. Spans are
// offsets from vb. Returns the end, or npos when the row never ends.
std::size_t WebRecordset::ScanRow(std::string_view all, std::size_t vb, std::size_t n, uint32_t* spans,
                                  LtScan& sc) const {
    const char* base = all.data();
    const std::size_t size = all.size();
    std::size_t done = 0, p = vb;
    std::size_t nextStart = 0;  // the start tag most likely to come next
    std::size_t open = npos;    // the field whose end tag most likely comes next
    const TagPat* starts = startTags_.data();
    const TagPat* ends = endTags_.data();
    auto take = [&](std::size_t idx, bool close, std::size_t tagEnd) {
        uint32_t* s = spans + 2 * idx;
        if (!close) {
            if (s[0] == kNoSpan) s[0] = static_cast<uint32_t>(tagEnd - vb);
            open = idx;
            nextStart = idx + 1;
        } else {
            if (s[0] != kNoSpan && s[1] == kNoSpan && p - vb > s[0]) {
                s[1] = static_cast<uint32_t>(p - vb);
                ++done;
            }
            if (idx == open) open = npos;
        }
        p = tagEnd;
    };
    while (p < size) {
        if (p - vb >= kNoSpan) return npos;  // a row past 4 GB is no row
        p = sc.Next(p);
        if (p == npos) return npos;
        const char* q = base + p;
        if (done == n) {
            // Every field is known: only the row's end matters now.
            if (p > vb && p + 11 <= size && Load8(q) == kRowEnd8 && q[8] == 'u' && q[9] == 'e' && q[10] == '>') return p;
            ++p;
            continue;
        }
        if (p + 8 <= size) {
            const uint64_t w = Load8(q);
            if (open != npos) {
                const TagPat& t = ends[open];
                if (t.len && (w & t.mask) == t.pat) {
                    take(open, true, p + t.len);
                    continue;
                }
            }
            if (nextStart < n) {
                const TagPat& t = starts[nextStart];
                if (t.len && (w & t.mask) == t.pat) {
                    take(nextStart, false, p + t.len);
                    continue;
                }
            }
        }
        // Any other "<": a tag out of the expected order, the row's end, or text.
        std::size_t i = p + 1;
        bool close = false;
        if (i < size && base[i] == '/') {
            close = true;
            ++i;
        }
        if (i < size && base[i] == '~') {
            const std::size_t d0 = ++i;
            std::size_t idx = 0;
            while (i < size && i - d0 < 9 && base[i] >= '0' && base[i] <= '9')
                idx = idx * 10 + static_cast<std::size_t>(base[i++] - '0');
            if (i > d0 && (base[d0] != '0' || i - d0 == 1) && i + 1 < size && base[i] == '_' && base[i + 1] == '>') {
                if (idx < n) {
                    take(idx, close, i + 2);
                } else {
                    p = i + 2;
                }
                continue;
            }
        } else if (close && p > vb && p + 11 <= size && Load8(q) == kRowEnd8 && q[8] == 'u' && q[9] == 'e' &&
                   q[10] == '>') {
            return p;
        }
        ++p;
    }
    return npos;
}

void WebRecordset::LoadRow(std::size_t k) {
    const auto& f = fields_->order_;
    if (k < 1 || k > rows_.size()) {
        for (const auto& fld : f) fld->SetView({});
        return;
    }
    const Row& r = rows_[k - 1];
    const char* base = text_.data() + r.b;
    const uint32_t* s = spanBuf_.get() + r.spans;
    for (std::size_t i = 0; i < f.size(); ++i, s += 2)
        f[i]->SetView(s[1] != kNoSpan ? std::string_view(base + s[0], s[1] - s[0]) : std::string_view());
}

void WebRecordset::MoveNextRaw() {
    if (currRowNo_ < received_) {
        LoadRow(static_cast<std::size_t>(currRowNo_ - sliceBase_ + 1));
        ++currRowNo_;
        return;
    }
    // A schema rowset arrives whole: past its rows is its end.
    if (singleAnswer_) serverEnd_ = true;
    if (serverEnd_) {
        ++currRowNo_;
        return;
    }
    WebRecordsetSource* app = Source();
    auto endHere = [this] {
        serverEnd_ = true;
        if (currRowNo_ == received_ && received_ != 0) ++currRowNo_;
    };
    if (!app) {
        endHere();
        Fail(Msg("__RecordsetNoConn", "This result is not bound to a connection."));
    }
    app->ContinueFor(this, currRowNo_);
    if (const pax::paxOptResult& r = app->SourceResult(); r.OptStatus() != 0) {
        // A reader that loops on EOF must not ask again and again.
        endHere();
        Fail(r.OptString(), r.OptStatus());
    }
}

void WebRecordset::MoveNext() {
    // Most moves only load a held row: no error object, no allocation.
    if (!busy_ && !filling_ && currRowNo_ < received_) {
        try {
            const std::string& os = OptString();
            if (OptStatus() != 0 || os.size() != 2 || os[0] != 'O' || os[1] != 'K') SetOpt(0, "OK");
            LoadRow(static_cast<std::size_t>(currRowNo_ - sliceBase_ + 1));
            ++currRowNo_;
            return;
        } catch (...) {
            // Out of memory on a large value: the full path reports it.
        }
    }
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("MoveNext", [&] {
        if (busy_ || filling_) Fail(Msg("__RecordsetBusy", "This result is busy with another operation."));
        busy_ = true;
        try {
            MoveNextRaw();
        } catch (...) {
            busy_ = false;
            throw;
        }
        busy_ = false;
    });
}

void WebRecordset::MovePage(int32_t n) {
    m_Err.SetLogFileName(KelvoLogFile());
    RunOpt("MovePage", [&] {
        if (busy_ || filling_) Fail(Msg("__RecordsetBusy", "This result is busy with another operation."));
        const int32_t rpp = RowsPerPage() < 1 ? 1 : RowsPerPage();
        const int32_t total = TotalPages();
        if (n > total) n = total + 1;
        if (n < 1) n = 1;
        if (singleAnswer_ || firstAnswer_) {
            // All rows of a schema rowset are held: move among them.
            currRowNo_ = (n - 1) * rpp;
            MoveNextRaw();
            return;
        }
        busy_ = true;
        currRowNo_ = received_ = sliceBase_ = (n - 1) * rpp;
        DetachFieldViews();
        rows_.clear();
        spanLen_ = 0;
        text_.clear();
        WebRecordsetSource* app = Source();
        if (!app) {
            busy_ = false;
            serverEnd_ = true;
            ++currRowNo_;
            Fail(Msg("__RecordsetNoConn", "This result is not bound to a connection."));
        }
        app->ContinueFor(this, currRowNo_);
        busy_ = false;
        if (app->SourceResult().OptStatus() != 0) {
            // Reported by the source; the recordset ends here.
            serverEnd_ = true;
            if (currRowNo_ == received_) ++currRowNo_;
        }
    });
}

int32_t WebRecordset::SetReadAhead(int32_t n) {
    WebRecordsetSource* app = Source();
    if (!app) return -1;
    const int32_t old = app->ReadAhead();
    app->SetReadAhead(n);
    return old;
}

void WebRecordset::MoveFristPage() { MovePage(1); }
void WebRecordset::MoveNextPage() { MovePage(CurrPageNo() + 1); }
void WebRecordset::MovePrevPage() { MovePage(CurrPageNo() - 1); }

std::shared_ptr<WebRecordset> WebRecordset::NextRecordset() {
    m_Err.SetLogFileName(KelvoLogFile());
    return RunOpt("NextRecordset", [&]() -> std::shared_ptr<WebRecordset> {
        if (!isNextRecordset_) return nullptr;
        if (busy_ || filling_) Fail(Msg("__RecordsetBusy", "This result is busy with another operation."));
        WebRecordsetSource* app = Source();
        if (!app) Fail(Msg("__RecordsetNoConn", "This result is not bound to a connection."));
        if (app->StatementSerial() != statementSerial_)
            Fail(Msg("__RecordsetReplaced",
                     "This result can not fetch more rows: a newer statement ran on the same connection."));
        // The result after this one, however often this is called.
        if (!nextResults_.empty()) {
            // Already here: it becomes the current result as if fetched.
            std::string text;
            text.swap(nextResults_);
            std::shared_ptr<WebRecordset> rs = app->NextResultOf(*this, std::move(text));
            if (rs->OptStatus() != 0) Fail(rs->OptString(), rs->OptStatus());
            return rs;
        }
        busy_ = true;
        std::shared_ptr<WebRecordset> rs = app->NextResultOf(*this, std::string());
        busy_ = false;
        if (const pax::paxOptResult& r = app->SourceResult(); r.OptStatus() != 0) Fail(r.OptString(), r.OptStatus());
        return rs;
    });
}
