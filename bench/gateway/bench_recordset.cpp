// Filling a recordset from a 20 MB gateway answer of 65,535 rows (what
// QryMaxRows -1 brings) and reading every value of every row, beside a
// plain memmem scan of the same bytes. Run by hand:
//   ./build/bin/bench_gateway --benchmark_min_time=2
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "KelvoSettings.h"
#include "WebRecordset.h"
#include "paxCodePage.h"

namespace {

// Builds the answer once, on the first call, through a static initialised by a lambda, so every
// benchmark and iteration shares the same string: "OK", a head, seven field descriptions, then
// 65,535 RowValue elements with one tag per column, named by the column's zero-based index.
const std::string& Answer() {
    static const std::string answer = [] {
        std::string a = "OK<Head><RecordsAffected>0</RecordsAffected><EOF>1</EOF>"
                        "<IsNextRecordset>0</IsNextRecordset></Head><Fields>"
                        "<Field Name=\"id\" Type=\"3\" DefinedSize=\"4\">"
                        "<Field Name=\"code\" Type=\"200\" DefinedSize=\"20\">"
                        "<Field Name=\"name\" Type=\"202\" DefinedSize=\"100\">"
                        "<Field Name=\"amount\" Type=\"131\" DefinedSize=\"19\">"
                        "<Field Name=\"created\" Type=\"135\" DefinedSize=\"16\">"
                        "<Field Name=\"note\" Type=\"201\" DefinedSize=\"2147483647\">"
                        "<Field Name=\"flag\" Type=\"11\" DefinedSize=\"2\"></Fields>";
        // For row i = 12 the values are "12", "C-12-X", the name with 12 inside, "127.25" (the
        // number followed by "7.25"), the fixed timestamp, the note and the flag.
        for (int i = 1; i <= 65535; ++i) {
            std::string n = std::to_string(i);
            a += "<RowValue><~0_>" + n + "</~0_><~1_>C-" + n + "-X</~1_><~2_>客户名称 " + n +
                 " 有限公司</~2_><~3_>" + n + "7.25</~3_><~4_>2024-02-29 23:59:59</~4_><~5_>";
            // Rows 7, 14, 21 and so on put <Null> in the note column instead of the remark; the
            // remark itself carries "<b>" and "</b>" inside the value text.
            a += (i % 7 == 0) ? std::string("<Null>") : "Remark text of row " + n + ", <b>some</b> longer words to fill "
                                                        "the line up to a realistic size for a memo column of a customer table; " + n;
            // The flag alternates: odd rows get True, even rows False.
            a += "</~5_><~6_>" + std::string(i % 2 ? "True" : "False") + "</~6_></RowValue>";
        }
        return a;
    }();
    return answer;
}

// Reads every value as a view (the way kelvo-cli and the grid read), or,
// with the argument 1, as a string copy (WebField::Value()).
void BM_RecordsetFillRead(benchmark::State& state) {
    const bool copies = state.range(0) == 1;
    // Empties LogFilePath in the settings that KelvoSettings() returns, before any timing starts.
    KelvoSettings().LogFilePath.clear();
    // Calling Answer() here builds the string before the first timed iteration, so its
    // construction never falls into the measured time.
    const std::string& answer = Answer();
    std::size_t sum = 0;
    for (auto _ : state) {
        // The copy and the new recordset are made with timing paused; FillXmlText takes the text
        // by rvalue, so each iteration needs a fresh copy of the answer.
        state.PauseTiming();
        std::string copy = answer;
        auto rs = std::make_shared<WebRecordset>(nullptr);
        state.ResumeTiming();
        // Only the fill, the reads and the moves are timed.
        rs->FillXmlText(std::move(copy), 2);
        WebFields& f = rs->Fields();
        long rows = 0;
        // The sizes go into sum so the reads cannot be dropped; the row count is checked after the
        // loop.
        while (!rs->IsEOF()) {
            if (copies)
                for (const auto& fld : f) sum += fld->Value().size();
            else
                for (const auto& fld : f) sum += fld->ValueView().size();
            rs->MoveNext();
            ++rows;
        }
        // A fill that yields any other number of rows marks the run as failed rather than
        // reporting a time for the wrong work.
        if (rows != 65535) state.SkipWithError("wrong row count");
        // Destroying the recordset is also kept out of the timed part.
        state.PauseTiming();
        rs.reset();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sum);
    // Throughput is counted in bytes of answer text per iteration, and the MB counter shows the
    // answer's size in millions of bytes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(answer.size()));
    state.counters["MB"] = static_cast<double>(answer.size()) / 1e6;
}
// Two runs: Arg(0) reads views, Arg(1) reads string copies.
BENCHMARK(BM_RecordsetFillRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MemmemScan(benchmark::State& state) {
    const std::string& answer = Answer();
    // This tag never occurs in the answer, so every call scans the full length; the result gives a
    // floor for one pass over the same bytes.
    static const char needle[] = "</NoSuchTag>";
    for (auto _ : state) {
        const void* p = memmem(answer.data(), answer.size(), needle, sizeof needle - 1);
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(answer.size()));
}
BENCHMARK(BM_MemmemScan)->Unit(benchmark::kMillisecond);

// For reference: the GB18030 reading every answer passes through first.
void BM_Gb18030ToUtf8(benchmark::State& state) {
    // The GB18030 form is made once, outside timing, so the loop measures only the conversion back
    // to UTF-8; bytes are counted on the GB18030 input.
    static const std::string gb = pax::Utf8ToGb18030(Answer());
    for (auto _ : state) {
        std::string u = pax::Gb18030ToUtf8(gb);
        benchmark::DoNotOptimize(u.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(gb.size()));
}
BENCHMARK(BM_Gb18030ToUtf8)->Unit(benchmark::kMillisecond);

// The other way, as the gateways write answers and the client requests.
void BM_Utf8ToGb18030(benchmark::State& state) {
    const std::string& u = Answer();
    for (auto _ : state) {
        // Bytes are counted on the UTF-8 input, the side being read.
        std::string g = pax::Utf8ToGb18030(u);
        benchmark::DoNotOptimize(g.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(u.size()));
}
BENCHMARK(BM_Utf8ToGb18030)->Unit(benchmark::kMillisecond);

// Text of other scripts both ways: Chinese (two-byte codes) and Hangul,
// Arabic, emoji and CJK Extension B (four-byte codes).
void BM_CodePageScripts(benchmark::State& state) {
    static const std::string chinese = [] {
        std::string s;
        for (int i = 0; i < 100000; ++i) s += "中文数据表格的内容，包括各种常用汉字：问题、页面、需要、高度。";
        return s;
    }();
    static const std::string fourByte = [] {
        std::string s;
        for (int i = 0; i < 100000; ++i) s += "한국어 텍스트 مرحبا بالعالم 😀🎉 𠀀𪚥 Ärzte ";
        return s;
    }();
    // range(0) picks the text (0 Chinese, 1 the four-byte mix); range(1) picks the direction (0
    // UTF-8 to GB18030, 1 back).
    const std::string& u = state.range(0) == 0 ? chinese : fourByte;
    const bool write = state.range(1) == 0;
    // Both GB18030 forms are computed in the one static initialisation, whichever argument pair
    // runs first.
    static std::string gbChinese = pax::Utf8ToGb18030(chinese), gbFourByte = pax::Utf8ToGb18030(fourByte);
    const std::string& g = state.range(0) == 0 ? gbChinese : gbFourByte;
    for (auto _ : state) {
        std::string out = write ? pax::Utf8ToGb18030(u) : pax::Gb18030ToUtf8(g);
        benchmark::DoNotOptimize(out.data());
    }
    // Bytes count the input of the chosen direction, so write and read figures rest on different
    // byte counts for the same text.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(write ? u.size() : g.size()));
    state.SetLabel(std::string(state.range(0) == 0 ? "Chinese" : "four-byte") + (write ? ", write" : ", read"));
}
// Four runs: each text in each direction.
BENCHMARK(BM_CodePageScripts)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
