#include "CliOptions.h"

#include <charconv>

namespace kelvocli {

const char* UsageText() {
    return "usage: kelvo-cli --url URL --driver DRIVER [--conn TEXT] [--pwd PWD] [--handkey KEY]\n"
           "          [--rows-per-comm N] [--max-rows N] [--conn-timeout S] [--cmd-timeout S]\n"
           "          [--proxy HOST:PORT [--proxy-user U] [--proxy-pwd P]] [--format tsv|csv|json] [--debug]\n"
           "          [--lang ID]\n"
           "          ( -e SQL | -f FILE | --schema N [--rest LIST] | --script-version | --paths )\n"
           "       kelvo-cli --list [--data-path DIR] [--format tsv|csv|json]\n"
           "       kelvo-cli --connect NAME [--data-path DIR] [--format tsv|csv|json] ( -e SQL | -f FILE )\n"
           "       kelvo-cli ( --connect NAME [--data-path DIR] | --url URL --driver DRIVER --conn TEXT ... )\n"
           "          [--format tsv|csv|json] [--yes] [--verbose] ACTION\n"
           "    ACTION: --databases | --tables DB [--kind table|view|proc|systable] | --datatypes | --logins\n"
           "          | --db-users DB | --db-roles DB | --srv-roles | --rules DB | --defaults DB | --remote-servers\n"
           "          | --remark DB [--object OWNER.NAME --kind K [--column COL]]\n"
           "          | --set-remark TEXT DB [--object OWNER.NAME --kind K [--column COL]]   (TEXT - reads stdin)\n"
           "          | --export-remarks DB FILE | --import-remarks DB FILE\n"
           "    --yes answers the model's questions with Yes (else they are printed and answered No);\n"
           "    --verbose prints the model's messages on standard error.\n"
           "Messages follow the user's locale; --lang ID picks a language (2052 Chinese, 1033 English).\n"
           "The password and the handshake may also come from KELVO_PWD and KELVO_HANDKEY\n"
           "(and the proxy password from KELVO_PROXY_PWD), which keeps them out of process lists.\n"
           "--list and --connect read the user's connection file (never write it); --connect takes the\n"
           "saved password, else KELVO_PWD, else asks on the terminal.\n";
}

std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> out;
    std::size_t p = 0;
    for (;;) {
        std::size_t c = list.find(',', p);
        out.push_back(list.substr(p, c == std::string::npos ? std::string::npos : c - p));
        if (c == std::string::npos) break;
        p = c + 1;
    }
    return out;
}

bool IsModelAction(Action a) {
    switch (a) {
    case Action::Databases: case Action::Tables: case Action::DataTypes: case Action::Logins:
    case Action::DbUsers: case Action::DbRoles: case Action::SrvRoles: case Action::Rules:
    case Action::Defaults: case Action::RemoteServers: case Action::Remark: case Action::SetRemark:
    case Action::ExportRemarks: case Action::ImportRemarks:
        return true;
    default:
        return false;
    }
}

namespace {

bool ToInt(const std::string& s, int32_t& v) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars(b, e, v);
    return !s.empty() && r.ec == std::errc() && r.ptr == e;
}

}  // namespace

bool ParseArgs(const std::vector<std::string>& args, CliOptions& o, std::string& error) {
    auto setAction = [&](Action a, const std::string& name) {
        if (o.action != Action::None) {
            error = "only one action may be given (" + name + ")";
            return false;
        }
        o.action = a;
        return true;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::string value;
        bool hasInline = false;
        if (a.size() > 2 && a[0] == '-' && a[1] == '-') {
            std::size_t eq = a.find('=');
            if (eq != std::string::npos) {
                value = a.substr(eq + 1);
                a = a.substr(0, eq);
                hasInline = true;
            }
        }
        auto next = [&](std::string& out) {
            if (hasInline) {
                out = value;
                return true;
            }
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        auto nextInt = [&](std::optional<int32_t>& out) {
            std::string s;
            if (!next(s)) return false;
            int32_t v = 0;
            if (!ToInt(s, v)) {
                error = a + " needs a whole number, not \"" + s + "\"";
                return false;
            }
            out = v;
            return true;
        };
        auto nextText = [&](std::optional<std::string>& out) {
            std::string s;
            if (!next(s)) return false;
            out = s;
            return true;
        };
        bool ok = true;
        if (a == "--url") ok = o.urlGiven = next(o.url);
        else if (a == "--driver") ok = next(o.driver);
        else if (a == "--conn") ok = next(o.conn);
        else if (a == "--pwd") ok = nextText(o.pwd);
        else if (a == "--handkey") ok = nextText(o.handKey);
        else if (a == "--rows-per-comm") ok = nextInt(o.rowsPerComm);
        else if (a == "--max-rows") ok = nextInt(o.maxRows);
        else if (a == "--conn-timeout") ok = nextInt(o.connTimeout);
        else if (a == "--cmd-timeout") ok = nextInt(o.cmdTimeout);
        else if (a == "--proxy") ok = next(o.proxy);
        else if (a == "--proxy-user") ok = nextText(o.proxyUser);
        else if (a == "--proxy-pwd") ok = nextText(o.proxyPwd);
        else if (a == "--format") ok = next(o.format);
        else if (a == "--debug") o.debug = true;
        else if (a == "--lang") ok = nextInt(o.lang);
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "-e") ok = setAction(Action::Sql, a) && next(o.sql);
        else if (a == "-f") ok = setAction(Action::File, a) && next(o.file);
        else if (a == "--schema") {
            std::optional<int32_t> n;
            ok = setAction(Action::Schema, a) && nextInt(n);
            if (ok) o.schema = *n;
        } else if (a == "--rest") ok = nextText(o.rest);
        else if (a == "--script-version") ok = setAction(Action::ScriptVersion, a);
        else if (a == "--paths") ok = setAction(Action::Paths, a);
        else if (a == "--list") ok = setAction(Action::List, a);
        else if (a == "--connect") ok = next(o.connect) && (!o.connect.empty() || (error = "--connect needs a name", false));
        else if (a == "--data-path") ok = next(o.dataPath);
        else if (a == "--databases") ok = setAction(Action::Databases, a);
        else if (a == "--tables") ok = setAction(Action::Tables, a) && next(o.db);
        else if (a == "--datatypes") ok = setAction(Action::DataTypes, a);
        else if (a == "--logins") ok = setAction(Action::Logins, a);
        else if (a == "--db-users") ok = setAction(Action::DbUsers, a) && next(o.db);
        else if (a == "--db-roles") ok = setAction(Action::DbRoles, a) && next(o.db);
        else if (a == "--srv-roles") ok = setAction(Action::SrvRoles, a);
        else if (a == "--rules") ok = setAction(Action::Rules, a) && next(o.db);
        else if (a == "--defaults") ok = setAction(Action::Defaults, a) && next(o.db);
        else if (a == "--remote-servers") ok = setAction(Action::RemoteServers, a);
        else if (a == "--remark") ok = setAction(Action::Remark, a) && next(o.db);
        else if (a == "--set-remark") ok = setAction(Action::SetRemark, a) && next(o.remarkText) && next(o.db);
        else if (a == "--export-remarks") ok = setAction(Action::ExportRemarks, a) && next(o.db) && next(o.file2);
        else if (a == "--import-remarks") ok = setAction(Action::ImportRemarks, a) && next(o.db) && next(o.file2);
        else if (a == "--kind") ok = next(o.kind);
        else if (a == "--object") ok = next(o.object);
        else if (a == "--column") ok = next(o.column);
        else if (a == "--yes") o.yes = true;
        else if (a == "--verbose") o.verbose = true;
        else {
            error = "unknown option \"" + a + "\"";
            return false;
        }
        if (!ok) return false;
    }
    if (o.help) return true;
    if (!o.kind.empty() && o.kind != "table" && o.kind != "view" && o.kind != "proc" && o.kind != "systable")
        return error = "--kind must be table, view, proc or systable", false;
    const bool remarkAction = o.action == Action::Remark || o.action == Action::SetRemark;
    if (!o.kind.empty() && o.action != Action::Tables && !remarkAction)
        return error = "--kind goes with --tables, --remark or --set-remark", false;
    if ((!o.object.empty() || !o.column.empty()) && !remarkAction)
        return error = "--object and --column go with --remark or --set-remark", false;
    if (!o.column.empty() && o.object.empty()) return error = "--column needs --object", false;
    if (!o.object.empty() && o.kind.empty()) return error = "--object needs --kind", false;
    if (o.kind == "systable" && remarkAction) return error = "system tables carry no remarks", false;
    if ((o.yes || o.verbose) && !IsModelAction(o.action))
        return error = "--yes and --verbose go with the catalogue and remarks actions", false;
    if (IsModelAction(o.action)) {
        if (o.format != "tsv" && o.format != "csv" && o.format != "json")
            return error = "--format must be tsv, csv or json", false;
        if (!o.connect.empty()) {
            if (o.urlGiven || !o.driver.empty() || !o.conn.empty() || o.pwd || o.handKey || !o.proxy.empty() ||
                o.rowsPerComm || o.maxRows || o.connTimeout || o.cmdTimeout)
                return error = "the connection options go without --connect", false;
            return true;
        }
        if (!o.dataPath.empty()) return error = "--data-path goes with --list or --connect", false;
        if (!o.urlGiven) return error = "--url (or --connect) is required", false;
        if (o.driver.empty()) return error = "--driver is required", false;
    }
    // A stored definition brings its own gateway and connection.
    if (o.action == Action::List || !o.connect.empty()) {
        if (o.action == Action::List && !o.connect.empty()) return error = "--list and --connect go separately", false;
        if (!o.connect.empty() && o.action != Action::Sql && o.action != Action::File)
            return error = "--connect needs -e, -f or a catalogue or remarks action", false;
        if (o.urlGiven || !o.driver.empty() || !o.conn.empty() || o.pwd || o.handKey || !o.proxy.empty() ||
            o.rowsPerComm || o.maxRows || o.connTimeout || o.cmdTimeout)
            return error = "the connection options go without --list and --connect", false;
        if (o.format != "tsv" && o.format != "csv" && o.format != "json")
            return error = "--format must be tsv, csv or json", false;
        return true;
    }
    if (!o.dataPath.empty()) return error = "--data-path goes with --list or --connect", false;
    // An empty URL is the gateway client's to refuse, in the user's language.
    if (!o.urlGiven) return error = "--url is required", false;
    if (o.driver.empty()) return error = "--driver is required", false;
    if (o.action == Action::None)
        return error = "one of -e, -f, --schema, --script-version, --paths or a catalogue or remarks action is required",
               false;
    if (o.format != "tsv" && o.format != "csv" && o.format != "json")
        return error = "--format must be tsv, csv or json", false;
    if (o.rest && o.action != Action::Schema) return error = "--rest goes with --schema", false;
    if ((o.proxyUser || o.proxyPwd) && o.proxy.empty()) return error = "--proxy-user and --proxy-pwd go with --proxy", false;
    if (!o.proxy.empty()) {
        std::size_t c = o.proxy.rfind(':');
        int32_t port = 0;
        if (c == std::string::npos || c == 0 || !ToInt(o.proxy.substr(c + 1), port) || port < 1 || port > 65535)
            return error = "--proxy needs HOST:PORT", false;
        o.proxyHost = o.proxy.substr(0, c);
        o.proxyPort = port;
    }
    return true;
}

}  // namespace kelvocli
