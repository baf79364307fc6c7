// Load on the PHP gateway for MySQL behind nginx and php-fpm: many clients
// at once, each sending a mix of the requests the browser sends (connect, a
// query of 100 rows, a result read in slices, schema rowsets, a wrong
// handshake), every answer compared with the expected one. Run through
// bench/gateway_fpm_load.sh, which starts the stack, fills the database and
// writes the expected rows; see there.
//
// A first pass by one client sends each distinct request once and checks its
// answer against the rows the mariadb client read (values, row counts, the
// slices' ends, the refusal text); those answers, byte for byte, are then
// what every client must get under load. Exit status 0 only with no
// transfer error and no wrong answer.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <latch>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Filled by main from the command line, except pwd and handKey, which come from the environment;
// clients, requests and slice must each end up at least 1.
struct Options {
    std::string url, badUrl, port, uid, pwd, handKey, db, expectDir;
    std::string query, pagedQuery, schemaTable;
    int clients = 32, requests = 200, slice = 50;
};

// One request of the mix: where it goes, its form body, and the kind that
// the figures are reported by.
struct Request {
    // kind groups the samples in the per-kind report and selects which check FirstPass applies;
    // url is the gateway's address, or badUrl for the wrong handshake.
    std::string kind, url, body;
};

// Percent-encodes every byte that is not an ASCII letter or digit, space and punctuation included:
// "a b-1" becomes "a%20b%2D1". Going through unsigned char makes a byte above 127 print as two hex
// digits, and four chars hold '%', two digits and the terminator.
std::string Encode(const std::string& v) {
    std::string out;
    for (unsigned char c : v) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out += static_cast<char>(c);
        } else {
            char b[4];
            std::snprintf(b, sizeof b, "%%%02X", c);
            out += b;
        }
    }
    return out;
}

// Joins the pairs as k=v with '&' in the given order; only values are encoded, keys go as written.
std::string Form(const Fields& f) {
    std::string body;
    for (const auto& [k, v] : f) {
        if (!body.empty()) body += '&';
        body += k + "=" + Encode(v);
    }
    return body;
}

// An unreadable file ends the program with status 2, the same status Usage returns.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "gateway_fpm_load: cannot read %s\n", path.c_str());
        std::exit(2);
    }
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Splits on '\n' and drops empty lines, so a trailing newline adds no row.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    for (std::string line; std::getline(ss, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// The connection fields every database request carries, as the client
// sends them.
Fields ConnFields(const Options& o, const std::string& opt, const std::string& handKey) {
    // Opt and the handshake key are parameters so WrongHandshake can reuse the same fields with a
    // wrong key.
    return {{"Opt", opt},
            {"Driver", "[PHP]MySQL"},
            {"ConnTimeout", "12"},
            {"CmdTimeout", "120"},
            {"Conn", "127.0.0.1:" + o.port},
            {"Uid", o.uid},
            {"Pwd", o.pwd},
            {"Debug", "0"},
            {"HandKey", handKey},
            {"DB", o.db}};
}

Request Connect(const Options& o) { return {"connect", o.url, Form(ConnFields(o, "C", o.handKey))}; }

// Later slices (moved > 0) ask with IsNoHeadAndFields 1; FirstPass expects <Fields> only in the
// first slice's answer.
Request Statement(const Options& o, const std::string& kind, const std::string& sql, int rows, int moved) {
    Fields f = {{"Opt", "E"},
                {"Driver", "[PHP]MySQL"},
                {"ConnTimeout", "12"},
                {"CmdTimeout", "120"},
                {"Conn", "127.0.0.1:" + o.port},
                {"Uid", o.uid},
                {"Pwd", o.pwd},
                {"SQL", sql},
                {"RowsPerComm", std::to_string(rows)},
                {"BeginRS", "1"},
                {"MoveRows", std::to_string(moved)},
                {"IsRemoveSpace", "0"},
                {"IsNoHeadAndFields", moved > 0 ? "1" : "0"},
                {"SQLType", "1"},
                {"Debug", "0"},
                {"HandKey", o.handKey},
                {"DB", o.db},
                {"TotalSQL", "0"},
                {"IsTrans", "0"}};
    return {kind, o.url, Form(f)};
}

// TotalRest is the count of rest values minus one: four values give TotalRest 3 and Rest0 to
// Rest3. The kind "schema N" has to match the strings FirstPass tests, "schema 20" and "schema 4".
Request Schema(const Options& o, int schema, const std::vector<std::string>& rest) {
    Fields f = {{"Opt", "S"},
                {"ConnTimeout", "12"},
                {"CmdTimeout", "120"},
                {"Conn", "127.0.0.1:" + o.port},
                {"Pwd", o.pwd},
                {"Schema", std::to_string(schema)},
                {"TotalRest", std::to_string(static_cast<int>(rest.size()) - 1)}};
    for (size_t i = 0; i < rest.size(); ++i) f.emplace_back("Rest" + std::to_string(i), rest[i]);
    f.emplace_back("Debug", "0");
    f.emplace_back("Uid", o.uid);
    f.emplace_back("HandKey", o.handKey);
    f.emplace_back("DB", o.db);
    return {"schema " + std::to_string(schema), o.url, Form(f)};
}

// Goes to badUrl with "not-" put before the key, and FirstPass requires the answer to be exactly
// ~HandKeyErr~.
Request WrongHandshake(const Options& o) {
    return {"wrong handshake", o.badUrl, Form(ConnFields(o, "C", "not-" + o.handKey))};
}

// --- answers ---------------------------------------------------------------

std::string Tag(const std::string& text, const std::string& tag) {
    // Returns the text between the first <tag> and the next </tag>, or "(none)" if either is
    // missing. For "<EOF>1</EOF>", b moves past the tag and its two angle brackets to 5, the close
    // is found at 6, and "1" is returned.
    auto b = text.find("<" + tag + ">");
    if (b == std::string::npos) return "(none)";
    b += tag.size() + 2;
    auto e = text.find("</" + tag + ">", b);
    return e == std::string::npos ? "(none)" : text.substr(b, e - b);
}

// The rows of an answer as the mariadb client's --batch lines (values
// joined by tabs). The bench's data is plain ASCII without NULLs, tabs or
// tag characters, so the values need no unescaping.
std::vector<std::string> Rows(const std::string& answer) {
    std::vector<std::string> rows;
    // Each row runs from <RowValue> to its </RowValue>; columns are looked up by index 0, 1, 2
    // until one is missing, and values are joined by tabs, so <~0_>7</~0_><~1_>x</~1_> gives
    // "7\tx". A row without columns still adds an empty string.
    for (auto p = answer.find("<RowValue>"); p != std::string::npos; p = answer.find("<RowValue>", p + 1)) {
        auto end = answer.find("</RowValue>", p);
        if (end == std::string::npos) break;
        std::string row;
        for (int i = 0;; ++i) {
            const std::string open = "<~" + std::to_string(i) + "_>", close = "</~" + std::to_string(i) + "_>";
            auto b = answer.find(open, p);
            // Bounding by end keeps a column of a later row from being taken into this one.
            if (b == std::string::npos || b > end) break;
            b += open.size();
            auto e = answer.find(close, b);
            if (e == std::string::npos || e > end) break;
            if (i) row += '\t';
            row += answer.substr(b, e - b);
        }
        rows.push_back(row);
        p = end;
    }
    return rows;
}

std::string Short(const std::string& s) { return s.size() > 300 ? s.substr(0, 300) + "..." : s; }

// --- transfer --------------------------------------------------------------

size_t Collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// One easy handle per client, reused for every post; answer holds the last body and is cleared at
// the start of each Post.
struct Client {
    CURL* h = curl_easy_init();
    std::string answer;
    ~Client() { curl_easy_cleanup(h); }

    // Posts one request; false with a reason on a transfer failure or a
    // status other than 200.
    bool Post(const Request& r, std::string& why) {
        answer.clear();
        curl_easy_setopt(h, CURLOPT_URL, r.url.c_str());
        // libcurl does not copy POSTFIELDS, so the body must outlive the transfer; the requests
        // live in the Mix for the whole run.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, r.body.c_str());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(r.body.size()));
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
        curl_easy_setopt(h, CURLOPT_TIMEOUT, 120L);
        // Keeps libcurl from using signals for its timeout, since many threads post at once.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        CURLcode rc = curl_easy_perform(h);
        if (rc != CURLE_OK) {
            why = curl_easy_strerror(rc);
            return false;
        }
        long status = 0;
        // Any status other than 200 fails, the refusal of the wrong handshake included.
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200) {
            why = "HTTP status " + std::to_string(status);
            return false;
        }
        return true;
    }
};

// --- the first pass: each distinct request once, checked against the database

struct Mix {
    std::vector<Request> distinct;             // each once, in a fixed order
    std::vector<std::vector<int>> blocks;      // the order a client sends them in: blocks of indexes
    std::vector<std::string> expected;         // answer of distinct[i]
};

// Six blocks: connect, the 100-row query, all paged slices together in order, the two schema
// requests and the wrong handshake. Slices start at moved 0, slice, 2*slice and so on below
// pagedRows: 120 rows with slice 50 give 0, 50 and 100.
Mix MakeMix(const Options& o, int pagedRows) {
    Mix m;
    auto add = [&](Request r) {
        m.distinct.push_back(std::move(r));
        return static_cast<int>(m.distinct.size()) - 1;
    };
    m.blocks.push_back({add(Connect(o))});
    m.blocks.push_back({add(Statement(o, "query 100 rows", o.query, 100, 0))});
    std::vector<int> slices;
    for (int moved = 0; moved < pagedRows; moved += o.slice) slices.push_back(add(Statement(o, "paged slice", o.pagedQuery, o.slice, moved)));
    m.blocks.push_back(slices);
    m.blocks.push_back({add(Schema(o, 20, {"Empty", "Empty", "Empty", "Empty"}))});
    m.blocks.push_back({add(Schema(o, 4, {"Empty", "Empty", o.schemaTable, "Empty"}))});
    m.blocks.push_back({add(WrongHandshake(o))});
    return m;
}

// Reads the four expectation files; the counts must be 100 and pagedRows. Every request adds to
// expected, an empty answer after a transfer failure, so expected[i] stays aligned with
// distinct[i].
bool FirstPass(const Options& o, Mix& m, int pagedRows) {
    const std::vector<std::string> rows100 = Lines(ReadFile(o.expectDir + "/rows.tsv"));
    const std::vector<std::string> paged = Lines(ReadFile(o.expectDir + "/paged.tsv"));
    const std::vector<std::string> tables = Lines(ReadFile(o.expectDir + "/tables.txt"));
    const std::vector<std::string> columns = Lines(ReadFile(o.expectDir + "/columns.txt"));
    if (rows100.size() != 100 || static_cast<int>(paged.size()) != pagedRows) {
        std::fprintf(stderr, "gateway_fpm_load: the expected rows are not 100 and %d\n", pagedRows);
        return false;
    }
    Client c;
    bool ok = true;
    auto bad = [&](const Request& r, const std::string& what, const std::string& answer) {
        std::fprintf(stderr, "first pass, %s: %s\n  answer: %s\n", r.kind.c_str(), what.c_str(), Short(answer).c_str());
        ok = false;
    };
    std::vector<std::string> pagedGot;
    // Ceiling division gives the same count MakeMix made: (120 + 49) / 50 = 3.
    int sliceNo = 0, slices = (pagedRows + o.slice - 1) / o.slice;
    for (const Request& r : m.distinct) {
        std::string why;
        if (!c.Post(r, why)) {
            bad(r, why, "");
            m.expected.push_back({});
            continue;
        }
        const std::string& a = c.answer;
        m.expected.push_back(a);
        if (r.kind == "wrong handshake") {
            if (a != "~HandKeyErr~") bad(r, "not exactly ~HandKeyErr~", a);
            continue;
        }
        // rfind at position 0 tests only whether the answer starts with "OK".
        if (a.rfind("OK", 0) != 0 || a.find("<KelvoErr>") != std::string::npos) {
            bad(r, "not an OK answer", a);
            continue;
        }
        if (r.kind == "query 100 rows") {
            if (Rows(a) != rows100) bad(r, "rows differ from the mariadb client's", a);
            if (Tag(a, "EOF") != "1") bad(r, "EOF is not 1", a);
        } else if (r.kind == "paged slice") {
            ++sliceNo;
            const bool last = sliceNo == slices;
            // The slices' rows are joined in order and compared whole with paged.tsv after the
            // loop, which shows that slices neither skip nor repeat rows.
            for (auto& row : Rows(a)) pagedGot.push_back(row);
            if (Tag(a, "EOF") != (last ? "1" : "0")) bad(r, "EOF of slice " + std::to_string(sliceNo) + " wrong", a);
            const bool hasFields = a.find("<Fields>") != std::string::npos;
            if (hasFields != (sliceNo == 1)) bad(r, "field descriptions where they do not belong", a);
        } else if (r.kind == "schema 20") {
            // Table names are expected in column 2 and, for schema 4, column names in column 3,
            // counting columns from zero.
            if (Rows(a).size() != tables.size()) bad(r, "not one row per table", a);
            for (auto& t : tables)
                if (a.find("<~2_>" + t + "</~2_>") == std::string::npos) bad(r, "table " + t + " missing", a);
        } else if (r.kind == "schema 4") {
            if (Rows(a).size() != columns.size()) bad(r, "not one row per column", a);
            for (auto& col : columns)
                if (a.find("<~3_>" + col + "</~3_>") == std::string::npos) bad(r, "column " + col + " missing", a);
        }
    }
    if (pagedGot != paged) {
        std::fprintf(stderr, "first pass: the slices' rows differ from the mariadb client's (%zu rows, want %zu)\n",
                     pagedGot.size(), paged.size());
        ok = false;
    }
    return ok;
}

// --- the load --------------------------------------------------------------

struct Sample {
    int kind;  // index into Mix::distinct
    double ms;
    int outcome;  // 0 right, 1 transfer error, 2 wrong answer
};

// Nearest rank: index ceil(p/100*n), kept within 1..n, minus one; n = 200 and p = 50 give v[99],
// and p = 100 gives the maximum. The vector is taken by value, so sorting leaves the caller's
// order alone.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
    return v[std::min(v.size(), std::max<size_t>(i, 1)) - 1];
}

int Usage() {
    std::fprintf(stderr,
                 "usage: gateway_fpm_load --url URL --bad-url URL --port DBPORT --uid USER --db DB\n"
                 "         --query SQL --paged-query SQL --schema-table NAME --expect-dir DIR\n"
                 "         [--clients 32] [--requests 200] [--slice 50]\n"
                 "  password and handshake from KELVO_PWD and KELVO_HANDKEY\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::map<std::string, std::string*> text = {{"--url", &o.url},          {"--bad-url", &o.badUrl},
                                                {"--port", &o.port},        {"--uid", &o.uid},
                                                {"--db", &o.db},            {"--query", &o.query},
                                                {"--paged-query", &o.pagedQuery}, {"--schema-table", &o.schemaTable},
                                                {"--expect-dir", &o.expectDir}};
    std::map<std::string, int*> numbers = {{"--clients", &o.clients}, {"--requests", &o.requests}, {"--slice", &o.slice}};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Every option takes a value, so a flag as the last argument is a usage error.
        if (i + 1 >= argc) return Usage();
        if (text.count(a)) {
            *text[a] = argv[++i];
        } else if (numbers.count(a)) {
            *numbers[a] = std::atoi(argv[++i]);
        } else {
            return Usage();
        }
    }
    // Every text option is required.
    for (auto& [name, v] : text)
        if (v->empty()) return Usage();
    // atoi gives 0 for a non-number, which this check then refuses.
    if (o.clients < 1 || o.requests < 1 || o.slice < 1) return Usage();
    // A missing variable gives an empty string.
    o.pwd = std::getenv("KELVO_PWD") ? std::getenv("KELVO_PWD") : "";
    o.handKey = std::getenv("KELVO_HANDKEY") ? std::getenv("KELVO_HANDKEY") : "";

    // Called before any thread creates a handle.
    curl_global_init(CURL_GLOBAL_ALL);
    // pagedRows comes from the same file FirstPass compares against, so slice count and expected
    // rows agree.
    const int pagedRows = static_cast<int>(Lines(ReadFile(o.expectDir + "/paged.tsv")).size());
    Mix mix = MakeMix(o, pagedRows);
    if (!FirstPass(o, mix, pagedRows)) {
        std::fprintf(stderr, "gateway_fpm_load: the first pass (one client) failed; no load run\n");
        return 1;
    }
    std::printf("first pass: %zu distinct requests, each answer checked against the database\n",
                mix.distinct.size());

    // Each client sends the blocks in turn, starting at a block of its own, so
    // that every kind of request is in flight at every moment.
    std::vector<std::vector<Sample>> samples(o.clients);
    std::vector<std::string> firstWrong(o.clients);
    // Counts the clients plus main: each thread builds its order first and then waits, so all
    // start posting together and t0 is taken only after every thread is ready.
    std::latch start(o.clients + 1);
    std::vector<std::thread> threads;
    for (int c = 0; c < o.clients; ++c) {
        threads.emplace_back([&, c] {
            Client client;
            std::vector<int> order;
            // Starting at block c modulo the block count, whole blocks are appended in turn until
            // there are at least requests indexes, then the list is cut to exactly requests, which
            // may end inside a block.
            for (size_t b = 0; static_cast<int>(order.size()) < o.requests; ++b)
                for (int i : mix.blocks[(b + c) % mix.blocks.size()]) order.push_back(i);
            order.resize(o.requests);
            samples[c].reserve(order.size());
            start.arrive_and_wait();
            for (int i : order) {
                std::string why;
                auto t0 = std::chrono::steady_clock::now();
                bool sent = client.Post(mix.distinct[i], why);
                double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                // Right only when byte for byte equal to the first pass's answer for that request;
                // 1 for a transfer failure, 2 for any other answer.
                int outcome = !sent ? 1 : client.answer != mix.expected[i] ? 2 : 0;
                // firstWrong[c] and samples[c] are written only by thread c and read by main after
                // join, so no lock is needed.
                if (outcome && firstWrong[c].empty())
                    firstWrong[c] = mix.distinct[i].kind + ": " + (sent ? Short(client.answer) : why);
                samples[c].push_back({i, ms, outcome});
            }
        });
    }
    start.arrive_and_wait();
    auto t0 = std::chrono::steady_clock::now();
    for (auto& t : threads) t.join();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    std::vector<double> all;
    std::map<std::string, std::vector<double>> byKind;
    int errors = 0, wrong = 0;
    for (auto& v : samples) {
        for (auto& s : v) {
            all.push_back(s.ms);
            // Grouping by kind string pools all paged slices into one line; the map prints the
            // kinds in alphabetical order.
            byKind[mix.distinct[s.kind].kind].push_back(s.ms);
            errors += s.outcome == 1;
            wrong += s.outcome == 2;
        }
    }
    std::printf("load: %d clients x %d requests = %zu requests in %.3f s\n", o.clients, o.requests, all.size(), seconds);
    std::printf("  %.1f requests/s, latency p50 %.1f ms, p99 %.1f ms, max %.1f ms\n",
                static_cast<double>(all.size()) / seconds, Percentile(all, 50), Percentile(all, 99),
                Percentile(all, 100));
    for (auto& [kind, v] : byKind)
        std::printf("  %-16s %5zu requests, p50 %7.1f ms, p99 %7.1f ms\n", kind.c_str(), v.size(), Percentile(v, 50),
                    Percentile(v, 99));
    std::printf("  errors %d, wrong answers %d\n", errors, wrong);
    for (int c = 0; c < o.clients; ++c)
        if (!firstWrong[c].empty()) std::printf("  client %d, first failure: %s\n", c + 1, firstWrong[c].c_str());
    curl_global_cleanup();
    // Exits 1 if any request failed or got a wrong answer.
    return errors || wrong ? 1 : 0;
}
