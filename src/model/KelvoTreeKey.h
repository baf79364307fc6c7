// Tree node keys. A key is a run of segments "~!" + value + "!~/": the
// node kind, the connection kind, then the names that lead from the
// connection down to the object. Keys never leave the process.
//
// A name may itself hold "~!" or "!~/", so inside a segment every "~" is
// written "~0"; the separators then cannot occur inside a value, and two
// different paths never share a key. Names without "~" read exactly as
// they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "KelvoModelTypes.h"

class DCItem;
class DBItem;
class TabItem;
class ColItem;
class IdxItem;
class FKItem;
class GroupItem;
class DBUserItem;
class RoleItem;
class RuleItem;
class MonItem;
class MemberItem;
class CustQryItem;
class TriItem;
class DTItem;
class SrvItem;

// The records a key may be built from; any may be null.
struct TVKeyRecords {
    const DCItem* oDCItem = nullptr;
    const DBItem* oDBItem = nullptr;
    const TabItem* oTabItem = nullptr;
    const ColItem* oColItem = nullptr;
    const IdxItem* oIdxItem = nullptr;
    const FKItem* oFKItem = nullptr;
    const GroupItem* oGroupItem = nullptr;
    const DBUserItem* oDBUserItem = nullptr;
    const RoleItem* oRoleItem = nullptr;
    const RuleItem* oRuleItem = nullptr;
    const MonItem* oMonItem = nullptr;
    const MemberItem* oMemberItem = nullptr;
    const CustQryItem* oCustQryItem = nullptr;
    const TriItem* oTriItem = nullptr;
    const DTItem* oDTItem = nullptr;
    const SrvItem* oSrvItem = nullptr;
};

// The text of a kind that has no key.
inline constexpr std::string_view kTVKeyError = "~ERROR~";

// One segment holding value.
std::string TVKeySegment(std::string_view value);
// The values of a key's segments, decoded, in order. A bare opening marker
// at the end (the server-role keys end with one) gives no value.
std::vector<std::string> TVKeySegments(std::string_view key);

// Builds the key of a node of kind KeyType from the records, in the order
// of the kind's segments. Building stops at the first record the kind
// needs that is absent (the key built so far is the result). A kind
// without a key gives "~ERROR~".
std::string BuildTreeViewKey(int32_t KeyType, int32_t DBConnType, const TVKeyRecords& r);

// The number of a segment value; 0 when it is not a number.
int32_t TVKeyNumber(std::string_view value);
