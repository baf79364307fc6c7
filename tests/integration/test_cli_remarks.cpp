// kelvo-cli's remarks actions against the private stack's PHP gateway and
// MariaDB: a remark saved and printed for a database, a table and a
// column (from the command line and from standard input), the model's
// question answered through the host (--yes), and the remarks of one
// database exported and imported into another.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "stack.h"

using namespace kelvo_it;

namespace {

RunResult Cli(const std::string& db, std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), {"--lang", "1033"});
    return StackCli(KELVO_CLI, db, args, input);
}

// The rows of a query without its header.
std::string Rows(const std::string& db, const std::string& sql) {
    RunResult r = Sql(db, sql);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::size_t nl = r.out.find('\n');
    return nl == std::string::npos ? std::string() : r.out.substr(nl + 1);
}

}  // namespace

TEST(CliRemarks, SaveAndPrintRemarks) {
    const std::string db = FreshDatabase("cli_rem");
    ASSERT_EQ(Sql(db, "CREATE TABLE orders (id INT, note TEXT);").exitCode, 0);

    // Without --yes the question to create the store is shown and answered
    // No: nothing is created and the save fails.
    RunResult r = Cli(db, {"--set-remark", "x", db});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Create it now? (answered no; --yes answers yes)"), std::string::npos) << r.err;
    EXPECT_EQ(Rows(db, "SHOW TABLES LIKE 'kvd%'"), "");

    r = Cli(db, {"--yes", "--set-remark", "订单库 <main> it's", db});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Database\tRemark\n" + db + "\t订单库 <main> it's\n");
    EXPECT_EQ(Rows(db, "SELECT name, remark FROM kvddbinf"), db + "\t订单库 &lt;main&gt; it's\n");

    // From standard input, without the line end that closes it.
    r = Cli(db, {"--set-remark", "-", db, "--object", "dbo.orders", "--kind", "table"}, "订单 & 表\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Database\tObject\tKind\tRemark\n" + db + "\tdbo.orders\ttable\t订单 & 表\n");
    r = Cli(db, {"--set-remark", "C:\\new end\\", db, "--object", "dbo.orders", "--kind", "table", "--column", "note"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Rows(db, "SELECT HEX(remark) FROM kvdcolinf"), "433A5C6E657720656E645C\n");

    r = Cli(db, {"--format", "json", "--remark", db, "--object", "dbo.orders", "--kind", "table", "--column", "note"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("[\"" + db + "\",\"dbo.orders\",\"table\",\"note\",\"C:\\\\new end\\\\\"]"), std::string::npos)
        << r.out;
    // A column without a remark prints NULL; an object that is not listed fails.
    r = Cli(db, {"--remark", db, "--object", "dbo.orders", "--kind", "table", "--column", "id"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Database\tObject\tKind\tColumn\tRemark\n" + db + "\tdbo.orders\ttable\tid\tNULL\n");
    r = Cli(db, {"--remark", db, "--object", "dbo.nope", "--kind", "table"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "kelvo-cli: no table named dbo.nope in " + db + "\n");
    r = Cli(db, {"--remark", db, "--object", "dbo.orders"});
    EXPECT_EQ(r.exitCode, 2);
}

TEST(CliRemarks, ExportAndImportIntoAnotherDatabase) {
    const std::string from = FreshDatabase("cli_rem_from");
    const std::string to = FreshDatabase("cli_rem_to");
    for (const auto& d : {from, to}) ASSERT_EQ(Sql(d, "CREATE TABLE orders (id INT, note TEXT);").exitCode, 0);
    ASSERT_EQ(Cli(from, {"--yes", "--set-remark", "库", from}).exitCode, 0);
    ASSERT_EQ(Cli(from, {"--set-remark", "表 'o'", from, "--object", "dbo.orders", "--kind", "table"}).exitCode, 0);
    ASSERT_EQ(Cli(from, {"--set-remark", "列", from, "--object", "dbo.orders", "--kind", "table", "--column", "note"})
                  .exitCode,
              0);

    const std::string file = StackValue("KELVO_STACK_DIR") + "/" + from + ".dbr";
    std::filesystem::remove(file);
    RunResult r = Cli(from, {"--verbose", "--export-remarks", from, file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("exported:1\n"), std::string::npos) << r.err;
    ASSERT_TRUE(std::filesystem::exists(file));

    // Another database's file: asked first; without --yes nothing changes.
    r = Cli(to, {"--import-remarks", to, file});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("does not match"), std::string::npos) << r.err;
    EXPECT_EQ(Rows(to, "SHOW TABLES LIKE 'kvd%'"), "");

    r = Cli(to, {"--yes", "--verbose", "--import-remarks", to, file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Remarks of tables (views, stored procedures) imported:1"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Remarks of columns (procedure parameters) imported:1"), std::string::npos) << r.err;
    r = Cli(to, {"--remark", to, "--object", "dbo.orders", "--kind", "table", "--column", "note"});
    EXPECT_EQ(r.out, "Database\tObject\tKind\tColumn\tRemark\n" + to + "\tdbo.orders\ttable\tnote\t列\n");
    EXPECT_EQ(Rows(to, "SELECT d.name, d.remark, t.name, t.remark FROM kvddbinf d, kvdtabinf t WHERE t.dbid = d.id"),
              to + "\t库\torders\t表 'o'\n");
}
