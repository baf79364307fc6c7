// The keyed collection every collection class of the system wraps: members
// in insertion order, reached by 1-based position or by a key compared
// without regard to letter case (or exactly, see SetExactKeys), a key
// present at most once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "paxRunError.h"
#include "paxText.h"

namespace pax {

// Error numbers a collection raises.
enum : int32_t {
    paxErr_KeyExists = 457,     // "This key is already associated with an element of this collection"
    paxErr_SubscriptRange = 9,  // "Subscript out of range"
};

// Folds the case of every letter ("Банк" and "банк" are one key); Chinese
// and other characters without case stay as they are.
inline std::string CollectionKey(std::string_view key) { return FoldCase(key); }

template <class T>
class paxCollection {
public:
    using Ptr = std::shared_ptr<T>;

private:
    // Declared before the iterator that names it (clang needs it there).
    struct Entry {
        std::string key;
        Ptr item;
    };

public:
    int32_t Count() const noexcept { return static_cast<int32_t>(items_.size()); }
    // Keys compared exactly, for the names of a database's objects where
    // the database system tells letter case apart: "CaseDb" and "casedb"
    // are two keys, and each finds only its own member. Set while the
    // collection is empty.
    void SetExactKeys(bool v) {
        if (items_.empty()) exact_ = v;
    }
    bool Exists(std::string_view key) const { return Find(key) != nullptr; }

    // Appends item under key; a key already present raises error 457 and
    // adds nothing.
    const Ptr& Add(std::string_view key, Ptr item) {
        std::string k = IndexKey(key);
        if (index_.count(k))
            RaiseRunError(paxErr_KeyExists, "This key is already associated with an element of this collection");
        items_.push_back({std::string(key), std::move(item)});
        index_.emplace(std::move(k), items_.back().item);
        return items_.back().item;
    }

    // 1-based position; out of range raises error 9.
    const Ptr& Item(int32_t index) const {
        if (index < 1 || index > Count()) RaiseRunError(paxErr_SubscriptRange, "Subscript out of range");
        return items_[static_cast<std::size_t>(index - 1)].item;
    }
    // By key; a missing key raises error 5.
    const Ptr& Item(std::string_view key) const {
        const Ptr* p = Find(key);
        if (!p) RaiseRunError(paxErr_InvalidArgument, "Invalid procedure call or argument");
        return *p;
    }
    // By key; null when missing (for the collections whose missing key
    // yields no record).
    Ptr TryItem(std::string_view key) const {
        const Ptr* p = Find(key);
        return p ? *p : Ptr();
    }
    // The key a member was stored under, as given.
    const std::string& KeyAt(int32_t index) const {
        if (index < 1 || index > Count()) RaiseRunError(paxErr_SubscriptRange, "Subscript out of range");
        return items_[static_cast<std::size_t>(index - 1)].key;
    }

    void Remove(int32_t index) {
        if (index < 1 || index > Count()) RaiseRunError(paxErr_SubscriptRange, "Subscript out of range");
        Erase(items_.begin() + (index - 1));
    }
    void Remove(std::string_view key) {
        const Ptr* p = Find(key);
        if (!p) RaiseRunError(paxErr_InvalidArgument, "Invalid procedure call or argument");
        const Ptr item = *p;
        for (auto it = items_.begin(); it != items_.end(); ++it) {
            if (it->item == item) {
                Erase(it);
                break;
            }
        }
    }
    void Clear() {
        items_.clear();
        index_.clear();
    }

    // Enumeration in insertion order yields the members.
    class const_iterator {
    public:
        using It = typename std::vector<typename paxCollection::Entry>::const_iterator;
        explicit const_iterator(It it) : it_(it) {}
        const Ptr& operator*() const { return it_->item; }
        const_iterator& operator++() {
            ++it_;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return it_ != o.it_; }
        bool operator==(const const_iterator& o) const { return it_ == o.it_; }

    private:
        It it_;
    };
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }

private:
    std::string IndexKey(std::string_view key) const { return exact_ ? std::string(key) : CollectionKey(key); }
    const Ptr* Find(std::string_view key) const {
        auto it = index_.find(IndexKey(key));
        return it == index_.end() ? nullptr : &it->second;
    }
    void Erase(typename std::vector<Entry>::iterator it) {
        index_.erase(IndexKey(it->key));
        items_.erase(it);
    }

    std::vector<Entry> items_;
    std::unordered_map<std::string, Ptr> index_;
    bool exact_ = false;
};

}  // namespace pax
