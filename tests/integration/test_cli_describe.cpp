// kelvo-cli --describe against the private stack: one part of a table's
// details per run, the record's field names as the header (the name
// first), for a table named `order` with a quoted column, keys, foreign
// keys both ways and a trigger; the output formats; and the exit code of
// a table that is not there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stack.h"

using namespace kelvo_it;

namespace {

// Runs KELVO_CLI through StackCli against db; every test here also passes --db.
RunResult Cli(const std::string& db, const std::vector<std::string>& args) { return StackCli(KELVO_CLI, db, args); }

class CliDescribe : public ::testing::Test {
protected:
    // Each test gets a fresh database. It holds a table named by the reserved word order, with a
    // quoted column it's, a two-column index and a two-column foreign key to customers. It also
    // holds a table `a b` whose key points back at order, and an update trigger on order.
    CliDescribe() {
        db = FreshDatabase("cli_describe_" + TestTag());
        RunResult r = Sql(db,
                          "CREATE TABLE customers (no INT NOT NULL, area VARCHAR(10) NOT NULL, PRIMARY KEY (no, area));"
                          "CREATE TABLE `order` (id INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,"
                          " cust INT NOT NULL, area VARCHAR(10) NOT NULL, `it's` VARCHAR(50), "
                          " amount DECIMAL(10,2) NOT NULL, KEY ix_area (area, cust),"
                          " CONSTRAINT fk_cust FOREIGN KEY (cust, area) REFERENCES customers (no, area));"
                          "CREATE TABLE `a b` (x INT NOT NULL PRIMARY KEY, oid INT UNSIGNED,"
                          " CONSTRAINT `fk a b` FOREIGN KEY (oid) REFERENCES `order` (id));"
                          "CREATE TRIGGER trg_order BEFORE UPDATE ON `order` FOR EACH ROW SET NEW.amount = "
                          "ABS(NEW.amount);");
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    std::string db;
};

TEST_F(CliDescribe, ColumnsByDefault) {
    // With no --part, --describe gives the columns.
    RunResult r = Cli(db, {"--db", db, "--table", "order", "--describe", "--format", "tsv"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto l = Lines(r.out);
    // A header plus one line per column of order: id, cust, area, it's, amount.
    ASSERT_EQ(l.size(), 6u) << r.out;
    EXPECT_EQ(l[0], "ColName\tDataTypeID\tDataTypeName\tDataLen\tPrecision\tNumericScale\tIsNull\tDefaValue\t"
                    "IsIdentity\tIsLong\tRemark\tAttributes\tExtra");
    // id's row is int(10) unsigned, not nullable (IsNull False), an identity, with unsigned and
    // auto_increment in the last two cells.
    EXPECT_EQ(l[1], "id\tint\tint(10) unsigned\t10\t0\t0\tFalse\t\tTrue\tFalse\t\tunsigned\tauto_increment");
    // l[3] and l[4] are area and it's. Cell 6 is IsNull: False for the NOT NULL area, True for
    // it's.
    EXPECT_EQ(Cells(l[3])[0], "area");
    EXPECT_EQ(Cells(l[3])[2], "varchar(10)");
    EXPECT_EQ(Cells(l[3])[6], "False");
    EXPECT_EQ(Cells(l[4])[0], "it's");
    EXPECT_EQ(Cells(l[4])[6], "True");
    EXPECT_EQ(Cells(l[5])[2], "decimal(10,2)");
}

// The type names of the details are what a CREATE TABLE takes: the
// create-table form keeps lengths, scales and unsigned.
TEST_F(CliDescribe, TheCreateTableFormKeepsLengths) {
    RunResult r = Cli(db, {"--db", db, "--table", "order", "--gen-sql", "create-table"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // MySQL: the server's own text of the table.
    EXPECT_NE(r.out.find("`id` int(10) unsigned NOT NULL AUTO_INCREMENT"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("`area` varchar(10) NOT NULL"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("`amount` decimal(10,2) NOT NULL"), std::string::npos) << r.out;
}

TEST_F(CliDescribe, IndexesForeignKeysAndTriggers) {
    // --part picks one kind of detail per run; here it is the indexes.
    RunResult r = Cli(db, {"--db", db, "--table", "order", "--describe", "--part", "indexes", "--format", "tsv"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto l = Lines(r.out);
    // At least four lines: the header, PRIMARY and two ix_area rows. The ix_area rows are sought
    // anywhere in the output, so their place is not fixed.
    ASSERT_GE(l.size(), 4u) << r.out;
    EXPECT_EQ(l[0], "IndexName\tIdxType\tIsClustered\tIsDesc\tKeyNo\tColName\tDataTypeName");
    EXPECT_EQ(l[1], "PRIMARY\tPrimaryKey\tFalse\tFalse\t1\tid\tint(10) unsigned");
    // ix_area gives one row per key column, KeyNo 1 for area and 2 for cust, each with that
    // column's type.
    EXPECT_NE(r.out.find("ix_area\tIndex\tFalse\tFalse\t1\tarea\tvarchar(10)\n"
                         "ix_area\tIndex\tFalse\tFalse\t2\tcust\tint(11)\n"),
              std::string::npos)
        << r.out;

    r = Cli(db, {"--db", db, "--table", "order", "--describe", "--part", "foreign-keys", "--format", "tsv"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    l = Lines(r.out);
    // A header, one row per column pair of fk_cust, and one RefFKItems row for the key `a b` holds
    // on order.
    ASSERT_EQ(l.size(), 4u) << r.out;
    EXPECT_EQ(l[0], "FKName\tList\tFKDBName\tFKDBUser\tFKTabName\tFKColName\tPKDBName\tPKDBUser\tPKTabName\tPKName\t"
                    "PKColName");
    EXPECT_EQ(l[1], "fk_cust\tFKItems\t" + db + "\tdbo\torder\tcust\t" + db + "\tdbo\tcustomers\tPRIMARY\tno");
    EXPECT_EQ(l[2], "fk_cust\tFKItems\t" + db + "\tdbo\torder\tarea\t" + db + "\tdbo\tcustomers\tPRIMARY\tarea");
    // This key points at order from elsewhere: the foreign side is `a b`.oid, the primary side
    // order.id.
    EXPECT_EQ(l[3], "fk a b\tRefFKItems\t" + db + "\tdbo\ta b\toid\t" + db + "\tdbo\torder\tPRIMARY\tid");

    r = Cli(db, {"--db", db, "--table", "order", "--describe", "--part", "triggers", "--format", "json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // rfind at position 0 only tests that the output starts with this prefix.
    EXPECT_EQ(r.out.rfind("{\"fields\":[{\"name\":\"TriggerName\",", 0), 0u) << r.out;
    // Name, ID, Owner, then ForInsert, ForUpdate, ForDelete.
    EXPECT_NE(r.out.find("\"rows\":[[\"trg_order\",\"trg_order\","), std::string::npos) << r.out;
    // For a BEFORE UPDATE trigger, only ForUpdate is True.
    EXPECT_NE(r.out.find(",\"False\",\"True\",\"False\","), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("ABS(NEW.amount)"), std::string::npos) << r.out;
}

TEST_F(CliDescribe, AHostileNameAndAMissingTable) {
    RunResult r = Cli(db, {"--db", db, "--table", "a b", "--describe", "--format", "csv"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto l = Lines(r.out);
    // A header plus x and oid; each row's first cell is checked up to its comma.
    ASSERT_EQ(l.size(), 3u) << r.out;
    EXPECT_EQ(l[1].substr(0, 2), "x,");
    EXPECT_EQ(l[2].substr(0, 4), "oid,");

    // For a table that is not there: exit code 1, its name in stderr, and nothing on stdout.
    r = Cli(db, {"--db", db, "--table", "nope", "--describe"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("nope"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
}

}  // namespace
