// kelvo-cli's data types, logins, users, roles, rules, defaults and remote
// servers: each action reads one list through the object model and prints
// it with the record's field names as columns, the name first. A system
// without such objects prints the header row alone.
#include <string>
#include <vector>

#include "CliModel.h"
#include "DBApp.h"
#include "DCItem.h"
#include "KelvoRecords.h"
#include "SubStr.h"

namespace kelvocli {

namespace {

// Boolean flags of the data-type table are printed as the words True and False.
const char* B(bool v) { return v ? "True" : "False"; }

// A catalogue value; the gateway's "<Null>" is printed as NULL.
Cell V(const std::string& v) {
    if (v == "<Null>") return std::nullopt;
    return v;
}

std::string Date(const pax::paxDate& d) { return d.ToString(); }

// The item names of an extra-attribute form, in order.
std::vector<std::string> ItemNames(const std::shared_ptr<SubStr>& ss) {
    // A null form gives an empty list, so the table gets no extra columns.
    std::vector<std::string> n;
    if (ss)
        for (const auto& it : ss->SubStrItems()) n.push_back(it->Name());
    return n;
}

// Appends one cell per name, in the order of names, so each row matches the header. When the
// record has no form, each cell is V of an empty string: an empty value, not NULL.
void AddItems(std::vector<Cell>& row, const std::shared_ptr<SubStr>& ss, const std::vector<std::string>& names) {
    for (const auto& n : names) row.push_back(V(ss ? SubStrField(ss, n) : std::string()));
}

// The attribute form a user record of this system gets.
std::shared_ptr<SubStr> UserAttrs(const DBUserItem& u) {
    // Takes the first form that is present: MSSQL, then MySQL, then Informix. A record with none
    // of them yields null, and so no attribute columns.
    if (u.ssMSSQL) return u.ssMSSQL;
    if (u.ssMySQL) return u.ssMySQL;
    return u.ssInformix;
}

// The header is Name and ID, followed by the item names of the attribute form that this system's
// user records get.
int PrintUsers(ModelCliContext& ctx, const DBUserItems& list) {
    // The columns follow the system, also when the list is empty.
    DBUserItems probe;
    // A throwaway record is added to a local list for the connection's system type, only so that
    // its form's item names can be read. Those names fix the columns for every row.
    const std::vector<std::string> attrs =
        ItemNames(UserAttrs(*probe.Add("", "-", ctx.conn.DBSType(), false)));
    std::vector<std::string> names = {"Name", "ID"};
    names.insert(names.end(), attrs.begin(), attrs.end());
    std::vector<std::vector<Cell>> rows;
    for (const auto& u : list) {
        std::vector<Cell> row = {V(u->UserName), V(u->ID)};
        // Each user's values are looked up by the probe's names, keeping them aligned with the
        // header.
        AddItems(row, UserAttrs(*u), attrs);
        rows.push_back(std::move(row));
    }
    return ctx.PrintTable(names, rows);
}

// Member names are joined with bare commas and no spaces. A null or empty list gives an empty
// text.
std::string Join(const std::shared_ptr<MemberItems>& list) {
    std::string s;
    if (list)
        for (const auto& m : *list) s += (s.empty() ? "" : ",") + m->MemName;
    return s;
}

// The server flag adds a Permissions column. RunPrincipalAction sets it only for server roles.
int PrintRoles(ModelCliContext& ctx, const RoleItems& list, bool server) {
    std::vector<std::string> names = {"Name", "ID", "Remark", "RoleType", "CrDate", "RefDate", "Members"};
    if (server) names.push_back("Permissions");
    std::vector<std::vector<Cell>> rows;
    for (const auto& r : list) {
        // Members is filled only after the role details were read, which RunPrincipalAction does
        // for each role before printing. RoleType is printed as a number.
        std::vector<Cell> row = {V(r->RoleName), V(r->ID()), V(r->Remark), std::to_string(r->RoleType),
                                 Date(r->CrDate), Date(r->RefDate), Join(r->MemberList)};
        if (server) row.push_back(Join(r->PermissionList));
        rows.push_back(std::move(row));
    }
    return ctx.PrintTable(names, rows);
}

// Serves both rules and defaults: RunPrincipalAction passes either list, so both print the same
// six columns.
int PrintRules(ModelCliContext& ctx, const RuleItems& list) {
    std::vector<std::vector<Cell>> rows;
    for (const auto& r : list)
        rows.push_back({V(r->RuleName), V(r->DBUser), V(r->ID()), V(r->RuleText), Date(r->CrDate),
                        Date(r->RefDate)});
    return ctx.PrintTable({"Name", "DBUser", "ID", "RuleText", "CrDate", "RefDate"}, rows);
}

// Uses the same probe technique as PrintUsers. The item names of the MSSQL status form become flag
// columns after the six fixed ones.
int PrintServers(ModelCliContext& ctx, const SrvItems& list) {
    SrvItems probe;
    const std::vector<std::string> flags = ItemNames(probe.Add("", "-", ctx.conn.DBSType())->ssMSSQL_Status);
    std::vector<std::string> names = {"Name", "ID", "NetworkName", "CollationName", "ConnectTimeout", "QueryTimeout"};
    names.insert(names.end(), flags.begin(), flags.end());
    std::vector<std::vector<Cell>> rows;
    for (const auto& s : list) {
        std::vector<Cell> row = {V(s->SrvName),       V(s->ID),
                                 V(s->NetworkName),   V(s->CollationName),
                                 std::to_string(s->ConnectTimeout), std::to_string(s->QueryTimeout)};
        AddItems(row, s->ssMSSQL_Status, flags);
        rows.push_back(std::move(row));
    }
    return ctx.PrintTable(names, rows);
}

// Cells are built straight from the data-type record without V, so none of them is ever NULL.
int PrintDataTypes(ModelCliContext& ctx, const DTItems& list) {
    std::vector<std::vector<Cell>> rows;
    for (const auto& t : list)
        rows.push_back({t->DBTypeName(), t->ID(), std::string(CreateParasTypeText(t->CreateParasType())),
                        std::to_string(t->MaxSize()), std::to_string(t->MinSize()), std::string(B(t->IsNullable())),
                        std::string(B(t->IsLong())), t->AppParaValue(), t->OtherDBTypeName(),
                        std::to_string(t->DTType)});
    return ctx.PrintTable({"Name", "ID", "CreateParasType", "MaxSize", "MinSize", "IsNullable", "IsLong",
                           "AppParaValue", "OtherDBTypeName", "DTType"},
                          rows);
}

}  // namespace

// Each case makes its model call and checks OptStatus. A non-zero status returns ctx.Fail with
// OptString. Otherwise the case returns the exit code of printing the list the call filled.
int RunPrincipalAction(ModelCliContext& ctx) {
    DCItem& c = ctx.conn;
    // Reads the status left by the latest model call, so it must be checked right after each call
    // and before that call's list is used.
    auto failed = [&]() { return c.OptStatus() != 0; };
    int exitCode = 0;
    switch (ctx.o.action) {
    case Action::DataTypes:
        c.GetDTItems();
        if (failed()) return ctx.Fail(c.OptString());
        return PrintDataTypes(ctx, *c.DTItems());
    case Action::Logins:
        c.GetSrvLogins(true, false);
        if (failed()) return ctx.Fail(c.OptString());
        return PrintUsers(ctx, *c.SrvLogins());
    case Action::SrvRoles:
        c.GetSrvRoles(true, false);
        if (failed()) return ctx.Fail(c.OptString());
        // Role details are read one role at a time. The first failure ends the action before
        // anything is printed.
        for (const auto& r : *c.SrvRoles()) {
            c.GetSrvRoleInf(r);
            if (failed()) return ctx.Fail(c.OptString());
        }
        return PrintRoles(ctx, *c.SrvRoles(), true);
    case Action::RemoteServers:
        c.GetRemoteSrvs(true, false);
        if (failed()) return ctx.Fail(c.OptString());
        return PrintServers(ctx, *c.RemoteSrvs());
    case Action::DbUsers:
    case Action::DbRoles:
    case Action::Rules:
    case Action::Defaults: {
        // When the database is not found, FindDatabase has set exitCode, and that code is
        // returned.
        std::shared_ptr<DBItem> db = FindDatabase(ctx, ctx.o.db, exitCode);
        if (!db) return exitCode;
        if (ctx.o.action == Action::DbUsers) {
            c.GetDBUsers(db, true, false);
            if (failed()) return ctx.Fail(c.OptString());
            return PrintUsers(ctx, *db->DBUsers());
        }
        if (ctx.o.action == Action::DbRoles) {
            c.GetDBRoles(db, true, false);
            if (failed()) return ctx.Fail(c.OptString());
            for (const auto& r : *db->DBRoles()) {
                c.GetDBRoleInf(r, db);
                if (failed()) return ctx.Fail(c.OptString());
            }
            return PrintRoles(ctx, *db->DBRoles(), false);
        }
        // Rules and defaults come from one call. The same flag chooses which list the call reads
        // and which list is printed.
        const bool rules = ctx.o.action == Action::Rules;
        c.GetRulesAndDefaults(db, rules, true, false);
        if (failed()) return ctx.Fail(c.OptString());
        return PrintRules(ctx, rules ? *db->DBRules() : *db->DBDefaults());
    }
    default:
        // Any action not listed here fails with a message.
        return ctx.Fail("kelvo-cli: this action is not available");
    }
}

}  // namespace kelvocli
