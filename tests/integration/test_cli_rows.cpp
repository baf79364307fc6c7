// kelvo-cli's row actions against the private stack: --insert, --update,
// --delete, --browse and --count on a table whose names and values are
// hostile, each checked by reading the table back with the mariadb client;
// a key holding a quote meets its own row and no other; a key that meets
// no row, a table without a key and a NULL key are refused; --dry-run
// prints the statement and changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stack.h"

using namespace kelvo_it;

namespace {

RunResult Cli(const std::string& db, std::vector<std::string> args) {
    args.insert(args.begin(), {"--lang", "2052", "--db", db});
    return StackCli(KELVO_CLI, db, args);
}

// The table as stored: root over the stack's socket, --raw so that a
// backslash reads back as it is.
std::string Stored(const std::string& db, const std::string& sql) {
    RunResult r = RootSql(sql, db);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

class CliRows : public ::testing::Test {
protected:
    CliRows() {
        db = FreshDatabase("cli_rows_" + TestTag());
        Stored(db,
               "CREATE TABLE `a``b` (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, `order` VARCHAR(100) NULL,"
               " `it's` VARCHAR(100) NULL) DEFAULT CHARSET=utf8mb4;");
    }
    RunResult Tab(const std::string& table, std::vector<std::string> args) {
        args.insert(args.begin(), {"--table", table});
        return Cli(db, args);
    }
    std::string Rows() { return Stored(db, "SELECT id, `order`, IFNULL(`it's`, '(null)') FROM `a``b` ORDER BY id;"); }

    std::string db;
};

TEST_F(CliRows, HostileNamesAndValues) {
    const std::string attack = "x'); drop table `a``b`; -- \\";
    struct {
        std::vector<std::string> args;
        const char* id;
    } inserts[] = {
        {{"--set", "order=O'Brien", "--set", "it's=ends in \\"}, "1"},
        {{"--set", "order=C:\\new", "--set", "it's=中文 😀"}, "2"},
        {{"--set", "order=" + attack, "--set-null", "it's"}, "3"},
    };
    for (auto& i : inserts) {
        i.args.insert(i.args.begin(), "--insert");
        RunResult r = Tab("a`b", i.args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The identity value the server gave this insert.
        EXPECT_EQ(r.out, std::string("id\n") + i.id + "\n");
    }
    EXPECT_EQ(Rows(), "1\tO'Brien\tends in \\\n2\tC:\\new\t中文 😀\n3\t" + attack + "\t(null)\n");

    RunResult r = Tab("a`b", {"--update", "--key", "id=1", "--set", "order=it's \\' 😀", "--set-null", "it's"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = Tab("a`b", {"--update", "--key", "id=2", "--set", "it's=O'Brien"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = Tab("a`b", {"--delete", "--key", "id=3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Rows(), "1\tit's \\' 😀\t(null)\n2\tC:\\new\tO'Brien\n");

    r = Tab("a`b", {"--count"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Rows\n2\n");
    r = Tab("a`b", {"--browse", "--where", "`it's` = 'O''Brien'", "--order-by", "id desc", "--limit", "5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("C:\\\\new"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("😀"), std::string::npos) << r.out;
    // A comment at the end of the condition does not swallow the order and
    // the limit that follow it.
    r = Tab("a`b", {"--browse", "--where", "id > 0 -- every row", "--order-by", "id desc -- newest first", "--limit",
                    "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Lines(r.out).size(), 2u) << r.out;
    EXPECT_NE(r.out.find("C:\\\\new"), std::string::npos) << r.out;
    r = Tab("a`b", {"--browse", "--order-by", "id"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("😀"), std::string::npos) << r.out;
    EXPECT_LT(r.out.find("😀"), r.out.find("C:\\\\new")) << r.out;
}

// A key holding a quote addresses its own row: not the row whose key has
// the quote twice, and not nothing.
TEST_F(CliRows, AKeyWithAQuoteMeetsItsOwnRow) {
    Stored(db, "CREATE TABLE `order` (`it's` VARCHAR(20) PRIMARY KEY, v TEXT);"
               "INSERT INTO `order` VALUES ('O''Brien', 'one'), ('O''''Brien', 'two'), ('a\\\\', 'three');");
    RunResult r = Tab("order", {"--update", "--key", "it's=O'Brien", "--set", "v=C:\\new"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = Tab("order", {"--update", "--key", "it's=a\\", "--set", "v=x"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Stored(db, "SELECT `it's`, v FROM `order` ORDER BY v;"),
              "O'Brien\tC:\\new\nO''Brien\ttwo\na\\\tx\n");
    r = Tab("order", {"--delete", "--key", "it's=O'Brien"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Stored(db, "SELECT `it's`, v FROM `order` ORDER BY v;"), "O''Brien\ttwo\na\\\tx\n");
}

TEST_F(CliRows, RefusedEditsChangeNothing) {
    Stored(db, "INSERT INTO `a``b` VALUES (1, 'a', 'b');"
               "CREATE TABLE nokey (x INT, y VARCHAR(10)); INSERT INTO nokey VALUES (1, 'a');"
               "CREATE TABLE nuk (u INT NULL, v VARCHAR(10), UNIQUE KEY uu (u));"
               "INSERT INTO nuk VALUES (NULL, 'a'), (5, 'c');");
    struct {
        const char* table;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"a`b", {"--update", "--key", "id=99", "--set", "order=z"}, "no row"},
        {"a`b", {"--delete", "--key", "id=99"}, "no row"},
        {"a`b", {"--update", "--key", "id=1", "--set", "nosuch=z"}, "nosuch"},
        {"a`b", {"--insert", "--set", "id=5", "--set", "order=z"}, "这一列不需要指定值"},
        {"nokey", {"--update", "--key", "x=1", "--set", "y=b"}, "表没有唯一索引或主键"},
        {"nokey", {"--delete", "--key", "x=1"}, "表没有唯一索引或主键"},
        // A key is given as text: "NULL" is no number, and no row has a
        // key that is NULL to be found.
        {"nuk", {"--update", "--key", "u=NULL", "--set", "v=z"}, "这一列需要指定数字值"},
        {"nuk", {"--delete", "--key", "u=NULL"}, "这一列需要指定数字值"},
    };
    for (const auto& c : cases) {
        RunResult r = Tab(c.table, c.args);
        EXPECT_EQ(r.exitCode, 1) << c.table << " " << c.args[0] << " " << c.args[2];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("成功"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Rows(), "1\ta\tb\n");
    EXPECT_EQ(Stored(db, "SELECT x, y FROM nokey;"), "1\ta\n");
    // An insert needs no key.
    RunResult ins = Tab("nokey", {"--insert", "--set", "x=2"});
    ASSERT_EQ(ins.exitCode, 0) << ins.err;
    EXPECT_EQ(Stored(db, "SELECT x, IFNULL(y, 'null') FROM nokey ORDER BY x;"), "1\ta\n2\tnull\n");
    EXPECT_EQ(Stored(db, "SELECT IFNULL(u, 'null'), v FROM nuk ORDER BY v;"), "null\ta\n5\tc\n");
    // The key value given matters, not the row's: 5 is updated.
    RunResult r = Tab("nuk", {"--update", "--key", "u=5", "--set", "v=d"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Stored(db, "SELECT IFNULL(u, 'null'), v FROM nuk ORDER BY v;"), "null\ta\n5\td\n");
}

// --dry-run prints what would be sent, the identity probe of this session
// with an insert, and changes nothing.
TEST_F(CliRows, DryRunPrintsAndSendsNothing) {
    Stored(db, "INSERT INTO `a``b` VALUES (1, 'a', 'b');");
    RunResult r = Tab("a`b", {"--insert", "--set", "order=O'Brien", "--set", "it's=C:\\new", "--dry-run"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string tab = "`" + db + "`.`a``b`";
    EXPECT_EQ(r.out, "insert into " + tab +
                         "(`order`,`it's`) values ('O''Brien',_utf8mb4 X'433A5C6E6577')\nselect LAST_INSERT_ID()\n");
    r = Tab("a`b", {"--update", "--key", "id=1", "--set", "order=x'y", "--dry-run"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "update " + tab + " set `order`='x''y' where `id`=1\n");
    r = Tab("a`b", {"--delete", "--key", "id=1", "--dry-run"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "delete from " + tab + " where `id`=1\n");
    EXPECT_EQ(Rows(), "1\ta\tb\n");
    // No insert ran: the next identity value is still 2.
    r = Tab("a`b", {"--insert", "--set", "order=n"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "id\n2\n");
}

}  // namespace
