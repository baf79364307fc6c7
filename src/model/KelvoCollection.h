// The keyed collections of the object model. Each wraps the tools' keyed
// collection (1-based, keys compared without letter case, insertion order,
// a duplicate key refused with error 457) and fixes what asking for a key
// that is not there means: no record (a null pointer) for the collections
// the window probes, error 5 for the others, which the caller's operation
// catches and reports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "paxCollection.h"

enum class xpMissingKey {
    NoRecord,  // Item(key) yields null
    Error,     // Item(key) raises error 5
};

// How keys compare: the program's own names (connections, groups,
// settings) without regard to letter case; the names of a database's
// objects exactly, since a system may tell "CaseDb" from "casedb" (the keys
// of these collections are the names as the catalogue gives them).
enum class xpKeyCase { Fold, Exact };

template <class T, xpMissingKey Missing, xpKeyCase Case = xpKeyCase::Fold>
class KelvoCollection {
public:
    using Ptr = std::shared_ptr<T>;

    KelvoCollection() { items_.SetExactKeys(Case == xpKeyCase::Exact); }
    KelvoCollection(const KelvoCollection&) = delete;
    KelvoCollection& operator=(const KelvoCollection&) = delete;
    virtual ~KelvoCollection() = default;

    int32_t Count() const noexcept { return items_.Count(); }
    bool Exists(std::string_view key) const { return items_.Exists(key); }
    // 1-based position; out of range raises error 9.
    Ptr Item(int32_t index) const { return items_.Item(index); }
    // By key, by the collection's rule for a key that is not there.
    Ptr Item(std::string_view key) const {
        if constexpr (Missing == xpMissingKey::NoRecord)
            return items_.TryItem(key);
        else
            return items_.Item(key);
    }
    // By key; null when it is not there, whatever the collection's rule.
    Ptr TryItem(std::string_view key) const { return items_.TryItem(key); }
    // The key a member is stored under.
    const std::string& KeyAt(int32_t index) const { return items_.KeyAt(index); }
    // A position or key that is not there raises error 9 or 5.
    void Remove(int32_t index) { items_.Remove(index); }
    void Remove(std::string_view key) { items_.Remove(key); }
    void Clear() { items_.Clear(); }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

protected:
    // Stores item under key; a key already present raises error 457 and
    // stores nothing.
    const Ptr& Store(std::string_view key, Ptr item) { return items_.Add(key, std::move(item)); }

private:
    pax::paxCollection<T> items_;
};

// The collections whose members the window loads on demand: Expanded is
// true once it has loaded and shown them, false again when the connection
// closes.
template <class T, xpMissingKey Missing, xpKeyCase Case = xpKeyCase::Fold>
class KelvoExpCollection : public KelvoCollection<T, Missing, Case> {
public:
    bool Expanded() const noexcept { return expanded_; }
    void SetExpanded(bool v) noexcept { expanded_ = v; }

private:
    bool expanded_ = false;
};
