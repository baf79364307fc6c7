// Taking many elements out of one large answer text; folding the case of
// names.
//   ./build/bin/bench_tools
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "paxText.h"

namespace {

// An answer-like text: a head, then `rows` elements of about 320 bytes,
// mixed ASCII and Chinese, as a result of 65,535 rows makes.
std::string MakeAnswer(int rows, std::size_t targetBytes) {
    std::string head = "OK<Head><RecordsAffected>-1</RecordsAffected><EOF>0</EOF></Head>\r\n";
    std::size_t per = targetBytes / static_cast<std::size_t>(rows);
    std::string filler;
    while (filler.size() + 40 < per) filler += "<F>value 中文 数据 12345.678</F>";
    std::string s = head;
    s.reserve(targetBytes + 1024);
    for (int i = 0; i < rows; ++i) {
        s += "<RowValue>";
        s += std::to_string(i);
        s += filler;
        s += "</RowValue>\r\n";
    }
    return s;
}

const std::string& BigAnswer() {
    static const std::string s = MakeAnswer(65535, 20u << 20);
    return s;
}

void BM_MemmemScan(benchmark::State& state) {
    const std::string& s = BigAnswer();
    for (auto _ : state) {
        std::size_t n = 0, pos = 0;
        while (const void* p = memmem(s.data() + pos, s.size() - pos, "<RowValue>", 10)) {
            pos = static_cast<std::size_t>(static_cast<const char*>(p) - s.data()) + 10;
            ++n;
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_MemmemScan)->Unit(benchmark::kMillisecond);

void BM_XmlCursorRowValues(benchmark::State& state) {
    const std::string& s = BigAnswer();
    for (auto _ : state) {
        pax::XmlCursor cur(s);
        std::size_t n = 0, bytes = 0;
        bool found = true;
        for (;;) {
            std::string_view v = cur.Next("RowValue", &found);
            if (!found) break;
            bytes += v.size();
            ++n;
        }
        if (n != 65535) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.size()));
}
BENCHMARK(BM_XmlCursorRowValues)->Unit(benchmark::kMillisecond);

// The cutting form on a tenth of the rows, to show why the cursor exists:
// each call erases the consumed element from the front of the text.
void BM_XmlGetStrCut(benchmark::State& state) {
    static const std::string small = MakeAnswer(6553, 2u << 20);
    for (auto _ : state) {
        std::string s = small;
        std::size_t n = 0;
        while (!pax::XmlGetStr(s, "RowValue").empty()) ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(small.size()));
}
BENCHMARK(BM_XmlGetStrCut)->Unit(benchmark::kMillisecond);

// Keys compared without letter case (collection lookups of field and item
// names): ASCII names take no locale work; others fold every letter.
void BM_FoldCase(benchmark::State& state) {
    static const char* const kNames[] = {"RecordsAffected", "DBConnName", "GroupName", "My Group"};
    static const char* const kWide[] = {"Банк", "Ärzte", "数据组", "ΣΟΦΟΣ"};
    const char* const* names = state.range(0) == 0 ? kNames : kWide;
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            std::string k = pax::FoldCase(names[i]);
            benchmark::DoNotOptimize(k.data());
        }
    }
    state.SetLabel(state.range(0) == 0 ? "ASCII" : "beyond ASCII");
}
BENCHMARK(BM_FoldCase)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
