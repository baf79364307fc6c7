// What the SQL editors complete, by tables: the word at the caret and the
// names offered from the catalogue already read.
#include <gtest/gtest.h>

#include "SqlEditLogic.h"

using namespace kelvo::sqledit;
using kelvo::sql::Lexicon;
using kelvo::sql::ToU16;

namespace {

CompletionCatalogue Demo() {
    return {{
        {"demo", "orders", {"id", "customer_id", "总额"}},
        {"demo", "customers", {"id", "name", "city"}},
        {"sales", "order items", {"order_id", "qty"}},
        {"", "客户", {}},  // columns not read yet
    }};
}

std::string Offer(xpDBSType dbs, const std::string& textWithCaret) {
    // "|" marks the caret.
    std::u16string t = ToU16(textWithCaret);
    const auto caret = t.find(u'|');
    t.erase(caret, 1);
    std::string out;
    for (const auto& n : Completions(Demo(), Lexicon(dbs), t, static_cast<int32_t>(caret))) out += (out.empty() ? "" : ",") + n;
    return out;
}

}  // namespace

TEST(SqlCompletion, WordAtTheCaret) {
    struct Case {
        std::string text;
        int32_t start, length;
        std::string prefix, qualifier;
        bool afterDot;
    } cases[] = {
        {"select ord|", 7, 3, "ord", "", false},
        {"select |", 7, 0, "", "", false},
        {"select o.cu|", 9, 2, "cu", "o", true},
        {"select o.|", 9, 0, "", "o", true},
        {"select [order items].q|", 21, 1, "q", "order items", true},
        {"select `a``b`.|", 14, 0, "", "a`b", true},
        {"select 客户.|", 10, 0, "", "客户", true},
        {"select 总|额", 7, 1, "总", "", false},
    };
    for (const auto& c : cases) {
        std::u16string t = ToU16(c.text);
        const auto caret = t.find(u'|');
        t.erase(caret, 1);
        const CompletionWord w = WordAt(t, static_cast<int32_t>(caret));
        EXPECT_EQ(w.Start, c.start) << c.text;
        EXPECT_EQ(w.Length, c.length) << c.text;
        EXPECT_EQ(w.Prefix, ToU16(c.prefix)) << c.text;
        EXPECT_EQ(w.Qualifier, ToU16(c.qualifier)) << c.text;
        EXPECT_EQ(w.AfterDot, c.afterDot) << c.text;
    }
}

TEST(SqlCompletion, NamesOffered) {
    struct Case {
        xpDBSType dbs;
        std::string text, offered;
    } cases[] = {
        // tables by prefix, letter case ignored; keywords only with a prefix
        {xpDBSType_MySQL, "select * from OR|", "`order items`,orders,OR,ORDER"},
        {xpDBSType_MySQL, "select * from |", "customers,`order items`,orders,客户"},
        {xpDBSType_MySQL, "select * from 客|", "客户"},
        // after "table." its columns; after "alias." the aliased table's
        {xpDBSType_MySQL, "select orders.| from orders", "id,customer_id,总额"},
        {xpDBSType_MySQL, "select o.c| from orders o", "customer_id"},
        {xpDBSType_MySQL, "select c.| from orders o join customers as c on o.customer_id = c.id", "id,name,city"},
        {xpDBSType_MySQL, "select x.| from demo.customers x", "id,name,city"},
        // after "owner." its tables
        {xpDBSType_MySQL, "select * from sales.|", "`order items`"},
        {xpDBSType_SQLServer, "select * from sales.|", "[order items]"},
        {xpDBSType_Oracle, "select * from sales.|", "\"order items\""},
        // the named tables' columns come first, each name once
        {xpDBSType_MySQL, "select c| from customers", "city,customers,CALL,CASCADE,CASE,CAST,CHANGE,CHARSET,CHECK,COLLATE,COLUMN,COLUMNS,COMMIT,CONSTRAINT,CREATE,CROSS,CURRENT_DATE,CURRENT_TIMESTAMP,CURSOR"},
        {xpDBSType_MySQL, "select i| from orders, customers", "id,IDENTIFIED,IF,IGNORE,IN,INDEX,INNER,INSERT,INTERSECT,INTERVAL,INTO,IS"},
        // a table whose columns are not read offers none; an unknown name nothing
        {xpDBSType_MySQL, "select 客户.| from 客户", ""},
        {xpDBSType_MySQL, "select nope.| from orders", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Offer(c.dbs, c.text), c.offered) << c.text;
}
