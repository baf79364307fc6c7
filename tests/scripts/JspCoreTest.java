// The JSP gateway core's own functions, called on the compiled MySQL page
// without a container: the wire's code page (against the browser's, over
// every Unicode scalar value), form decoding, which addresses
// are this computer, the reading of statement texts, the row format and
// its refusals, the failure records and the accepted content codings.
// Run by the CTest jsp_gateways_compile after the pages compiled; exits 1
// on any failure.
package org.apache.jsp;

import java.lang.reflect.Proxy;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

import jakarta.servlet.http.HttpServletRequest;

public class JspCoreTest {
    private static final List<String> failures = new ArrayList<>();

    private static void check(String what, Object got, Object want) {
        boolean same = got instanceof byte[] && want instanceof byte[] ? Arrays.equals((byte[]) got, (byte[]) want)
            : String.valueOf(got).equals(String.valueOf(want));
        if (!same) {
            failures.add(what + ": got [" + show(got) + "], want [" + show(want) + "]");
        }
    }

    private static String show(Object o) {
        if (o instanceof byte[]) {
            StringBuilder b = new StringBuilder();
            for (byte x : (byte[]) o) {
                b.append(String.format("%02X", x & 0xff));
            }
            return b.toString();
        }
        return String.valueOf(o);
    }

    private static byte[] bytes(int... v) {
        byte[] b = new byte[v.length];
        for (int i = 0; i < v.length; i++) {
            b[i] = (byte) v[i];
        }
        return b;
    }

    private static String failure(Runnable r) {
        try {
            r.run();
            return "";
        } catch (RuntimeException e) {
            return e.getMessage();
        }
    }

    private static HttpServletRequest accepting(String acceptEncoding) {
        return (HttpServletRequest) Proxy.newProxyInstance(JspCoreTest.class.getClassLoader(),
            new Class<?>[] {HttpServletRequest.class},
            (p, m, a) -> m.getName().equals("getHeader") && "Accept-Encoding".equals(a[0]) ? acceptEncoding : null);
    }

    private static byte[] sweepFile(String dir, String name) {
        try {
            return java.nio.file.Files.readAllBytes(java.nio.file.Paths.get(dir, name));
        } catch (java.io.IOException e) {
            failures.add("cannot read " + dir + "/" + name + ": " + e);
            return new byte[0];
        }
    }

    // The code page against the browser's, byte for byte, over every Unicode
    // scalar value in both directions, in one piece and in pieces, and over
    // bytes that are no character: the files that codepage_sweep wrote into
    // the folder KELVO_CODEPAGE_SWEEP names.
    private static void codePageSweep() {
        String dir = System.getenv("KELVO_CODEPAGE_SWEEP");
        if (dir == null || dir.isEmpty()) {
            failures.add("KELVO_CODEPAGE_SWEEP names no folder (CTest sets it)");
            return;
        }
        byte[] utf8 = sweepFile(dir, "scalars.utf8");
        String all = new String(utf8, StandardCharsets.UTF_8);
        byte[] gb = sweepFile(dir, "scalars.gb18030");
        check("every scalar value to the wire", firstDifference(kelvo_005fmysql_jsp.toWire(all), gb), "");
        check("every scalar value from the wire",
            firstDifference(kelvo_005fmysql_jsp.fromWire(gb).getBytes(StandardCharsets.UTF_8), utf8), "");
        kelvo_005fmysql_jsp.Wire w = new kelvo_005fmysql_jsp.Wire();
        StringBuilder back = new StringBuilder();
        for (int i = 0; i < all.length();) {
            int end = all.offsetByCodePoints(i, Math.min(997, all.codePointCount(i, all.length())));
            String piece = all.substring(i, end);
            w.add(piece);
            back.append(kelvo_005fmysql_jsp.fromWire(kelvo_005fmysql_jsp.toWire(piece)));
            i = end;
        }
        check("every scalar value to the wire, in pieces", firstDifference(w.toByteArray(), gb), "");
        check("every scalar value from the wire, in pieces", back.toString().equals(all), true);
        check("bytes that are no character from the wire",
            kelvo_005fmysql_jsp.fromWire(sweepFile(dir, "badwire.gb18030")),
            new String(sweepFile(dir, "badwire.utf8"), StandardCharsets.UTF_8));
    }

    private static String firstDifference(byte[] got, byte[] want) {
        int n = Math.min(got.length, want.length);
        int i = 0;
        while (i < n && got[i] == want[i]) {
            i++;
        }
        if (i == got.length && i == want.length) {
            return "";
        }
        int from = Math.max(0, i - 8);
        return "at byte " + i + " (of " + got.length + ", want " + want.length + "): got "
            + show(Arrays.copyOfRange(got, from, Math.min(got.length, from + 24))) + ", want "
            + show(Arrays.copyOfRange(want, from, Math.min(want.length, from + 24)));
    }

    public static void main(String[] args) {
        // The wire is GB18030: GBK's bytes for GBK's characters, four bytes for the rest.
        check("to wire ascii", kelvo_005fmysql_jsp.toWire("a<b>"), "a<b>".getBytes(StandardCharsets.US_ASCII));
        check("to wire chinese", kelvo_005fmysql_jsp.toWire("中"), bytes(0xD6, 0xD0));
        check("to wire emoji", kelvo_005fmysql_jsp.toWire("😀"), bytes(0x94, 0x39, 0xFC, 0x36));
        // A lone surrogate is a lost character: U+FFFD, which the browser tells from a real "?".
        check("to wire lone surrogates", kelvo_005fmysql_jsp.toWire("a\uD800b\uDC00"),
            bytes('a', 0x84, 0x31, 0xA4, 0x37, 'b', 0x84, 0x31, 0xA4, 0x37));
        for (String s : new String[] {"中文 GBK", "表情😀𠀀 한 ع", "€", ""}) {
            check("round trip " + s, kelvo_005fmysql_jsp.fromWire(kelvo_005fmysql_jsp.toWire(s)), s);
        }
        check("from wire euro byte", kelvo_005fmysql_jsp.fromWire(bytes(0x80)), "€");
        check("from wire broken", kelvo_005fmysql_jsp.fromWire(bytes(0xFF, 'a', 0xD6, 0xD0)), "\uFFFDa中");
        check("from wire cut", kelvo_005fmysql_jsp.fromWire(bytes('a', 0xD6)), "a\uFFFD");
        codePageSweep();

        // Form values: "+" is a blank, "%" and two hex digits a byte, anything else stays.
        byte[] form = "a+b%41%zz%4".getBytes(StandardCharsets.US_ASCII);
        check("url decode", new String(kelvo_005fmysql_jsp.urlDecode(form, 0, form.length), StandardCharsets.ISO_8859_1),
            "a bA%zz%4");

        // Which client addresses are this computer.
        for (String a : new String[] {"127.0.0.1", "127.8.9.10", "::1", "0:0:0:0:0:0:0:1", "::ffff:127.0.0.1"}) {
            check("local " + a, kelvo_005fmysql_jsp.isLocal(a), true);
        }
        for (String a : new String[] {"203.0.113.7", "10.0.0.1", "2001:db8::7", "::ffff:203.0.113.7", "127.0.0.1.x",
            "-"}) {
            check("not local " + a, kelvo_005fmysql_jsp.isLocal(a), false);
        }

        // Statement texts by MySQL's rules.
        kelvo_005fmysql_jsp.KelvoDb my = new kelvo_005fmysql_jsp.KelvoDb();
        Object[][] scans = {
            {"SELECT 1; SELECT 2", 2, "SELECT", false},
            {"SELECT ';' AS a -- x;\n", 1, "SELECT", true},
            {"SELECT 'a\\';' AS b", 1, "SELECT", true},
            {"SELECT `a;b` FROM t # c;", 1, "SELECT", true},
            {"/* x; */ select 1 /*! ; */", 1, "SELECT", false},
            {"SELECT a INTO @x FROM t", 1, "SELECT", false},
            {"SELECT (SELECT 1 INTO @x)", 1, "SELECT", true},
            {"UPDATE t SET a = 1", 1, "UPDATE", false},
            {"-- only a note", 0, "", false},
        };
        for (Object[] c : scans) {
            kelvo_005fmysql_jsp.KelvoSqlScan s = new kelvo_005fmysql_jsp.KelvoSqlScan((String) c[0], my);
            check("statements of " + c[0], s.statements.size(), c[1]);
            check("first word of " + c[0], s.firstWord, c[2]);
            check("plain and limitable " + c[0], kelvo_005fmysql_jsp.isPlainRead(s, my) && kelvo_005fmysql_jsp.isLimitable(s),
                c[3]);
        }
        check("limit clause", my.limitSql("SELECT 1 -- end", 10, 5), "SELECT 1 -- end\nLIMIT 10, 5");

        // Rows: NULL, binary, trimming, and the values that would change the result.
        kelvo_005fmysql_jsp.KelvoField[] fields = {new kelvo_005fmysql_jsp.KelvoField("a", 200, 10),
            new kelvo_005fmysql_jsp.KelvoField("b", 204, 4, true)};
        kelvo_005fmysql_jsp.KelvoRowWriter w = new kelvo_005fmysql_jsp.KelvoRowWriter(fields, true);
        check("row", new String(w.row(new String[] {" x <y> ", "00FF"}), StandardCharsets.ISO_8859_1),
            "<RowValue><~0_>x <y></~0_><~1_>0x00FF</~1_></RowValue>");
        check("row of nulls", new String(w.row(new String[] {null, null}), StandardCharsets.ISO_8859_1),
            "<RowValue><~0_><Null></~0_><~1_><Null></~1_></RowValue>");
        check("text <Null>", failure(() -> w.row(new String[] {" <Null> ", null})).contains("\"<Null>\""), true);
        for (String v : new String[] {"</~0_>", "<~1_>", "a</RowValue>"}) {
            check("marker " + v, failure(() -> w.row(new String[] {v, null})).contains("marker of the answer"), true);
        }
        // Names travel exactly: escaped as XML attribute values; a repeated one gets a number.
        check("fields with quotes and a repeated name", kelvo_005fmysql_jsp.fieldsText(new kelvo_005fmysql_jsp.KelvoField[] {
                new kelvo_005fmysql_jsp.KelvoField("N\"a>", 3, 11), new kelvo_005fmysql_jsp.KelvoField("n'a)", 3, 11),
                new kelvo_005fmysql_jsp.KelvoField("&lt;</Fields>", 200, 1), new kelvo_005fmysql_jsp.KelvoField("n\"A>", 3, 11)}),
            "<Fields><Field Name=\"N&quot;a&gt;\" Type=\"3\" DefinedSize=\"11\"><Field Name=\"n'a)\" Type=\"3\" "
                + "DefinedSize=\"11\"><Field Name=\"&amp;lt;&lt;/Fields&gt;\" Type=\"200\" DefinedSize=\"1\">"
                + "<Field Name=\"n&quot;A&gt;_2\" Type=\"3\" DefinedSize=\"11\"></Fields>");

        // Failure records: what expired is left out; the text reads back.
        long now = System.currentTimeMillis() / 1000;
        kelvo_005fmysql_jsp.Guard g = kelvo_005fmysql_jsp.Guard.decode("h:2:" + now + ",d:acc:3:" + now + ",d:old:9:"
            + (now - 100000) + ",p:tok:" + (now + 60) + ",p:gone:" + (now - 1) + ",rubbish,h:x:y,   ");
        check("guard handshakes", g.hCount, 2);
        check("guard logins", g.loginsFailed(), 3);
        check("guard under way", g.p.keySet(), "[tok]");
        check("guard blocked at 3", g.blocked(3), true);
        check("guard open at 4", g.blocked(4), false);
        check("guard round trip", kelvo_005fmysql_jsp.Guard.decode(g.encode()).encode(), g.encode());
        check("guard record is one word", g.encode().matches("[^\\s]+"), true);
        check("guard nothing left", new kelvo_005fmysql_jsp.Guard().encode(), "");

        // Client addresses, read without any name lookup; lists of addresses and networks.
        Object[][] addrs = {{"127.0.0.1", "127.0.0.1"}, {"::ffff:10.1.2.3", "10.1.2.3"}, {"[2001:db8::1]:443", "2001:db8::1"},
            {"10.0.0.7:8080", "10.0.0.7"}, {"2001:DB8:0:0:1:0:0:1", "2001:db8::1:0:0:1"}, {"::", "::"},
            {"1::", "1::"}, {"::ffff:1.2.3.4", "1.2.3.4"}, {"64:ff9b::1.2.3.4", "64:ff9b::102:304"},
            {"256.1.1.1", null}, {"01.2.3.4", null}, {"1:2:3:4:5:6:7:8:9", null}, {"1::2::3", null},
            {"fe80::1%eth0", null}, {"example.com", null}, {"", null}, {"unknown", null}};
        for (Object[] a : addrs) {
            byte[] b = kelvo_005fmysql_jsp.addrBytes((String) a[0]);
            check("address " + a[0], b == null ? null : kelvo_005fmysql_jsp.addrText(b), a[1]);
        }
        Object[][] listed = {{"10.1.2.3", "10.0.0.0/8", true}, {"11.1.2.3", "10.0.0.0/8", false},
            {"192.168.1.7", "127.0.0.1, 192.168.1.0/25", true}, {"192.168.1.200", "192.168.1.0/25", false},
            {"2001:db8::5", "::1 2001:db8::/32", true}, {"2001:db9::5", "2001:db8::/32", false},
            {"10.1.2.3", "::ffff:10.0.0.0/104", true}, {"10.1.2.3", "10.1.2.3", true}, {"10.1.2.4", "10.1.2.3", false},
            {"10.1.2.3", "rubbish, 10.1.2.3/x, 10.1.2.0/24", true}, {"::1", "127.0.0.1", false}};
        for (Object[] l : listed) {
            check("listed " + l[0] + " in " + l[1],
                kelvo_005fmysql_jsp.addrListed(kelvo_005fmysql_jsp.addrBytes((String) l[0]), (String) l[1]), l[2]);
        }

        // Content codings the client accepts.
        Object[][] codings = {{"gzip, deflate", "gzip"}, {"deflate, gzip", "gzip"}, {"gzip;q=0.5, deflate", "deflate"},
            {"deflate;q=0, gzip;q=0", ""}, {"br, identity", ""}, {null, ""}, {"GZIP", "gzip"}, {"gzip;q=0.001", "gzip"}};
        for (Object[] c : codings) {
            check("coding " + c[0], kelvo_005fmysql_jsp.acceptedCoding(accepting((String) c[0])), c[1]);
        }

        // Driver names: the page's own list, old names included.
        check("old driver accepted", failure(() -> my.loadDriver("org.gjt.mm.mysql.Driver")).contains("does not load"),
            false);
        check("other driver refused", failure(() -> my.loadDriver("java.lang.Runtime")).contains("does not load"),
            true);

        if (!failures.isEmpty()) {
            for (String f : failures) {
                System.out.println("FAIL " + f);
            }
            System.exit(1);
        }
        System.out.println("JSP core checks passed");
    }
}
