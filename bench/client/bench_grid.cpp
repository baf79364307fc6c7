// The result grid: one page of 500 rows x 20 columns filled the way the
// main window fills it (titles, rows with drawing suspended, the end row
// and numbers, fitted widths), then painted; and the parts on their own.
// Runs offscreen: ./bench_client
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <string>
#include <vector>

#include "QtMfgGrid.h"
#include "ZoMfgItem.h"

namespace {

constexpr int kRows = 500, kCols = 20;

// Built once as test data: column c holds, by c % 4, a number (1), plain text (2), Chinese text
// (3) or a date-time (0); for example row 2, column 5 gives "2005".
struct Page {
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> rows;
    Page() {
        // Columns whose number divides by 3 (3, 6, … 18, six of the 20) get a Chinese title; the
        // rest get an ASCII one.
        for (int c = 1; c <= kCols; ++c) titles.push_back(c % 3 ? "column_" + std::to_string(c) : "列名" + std::to_string(c));
        for (int r = 1; r <= kRows; ++r) {
            std::vector<std::string> row;
            for (int c = 1; c <= kCols; ++c) {
                if (c % 4 == 1) row.push_back(std::to_string(r * 1000 + c));
                else if (c % 4 == 2) row.push_back("text value " + std::to_string(r));
                else if (c % 4 == 3) row.push_back("中文内容" + std::to_string(c));
                else row.push_back("2024-01-" + std::to_string(10 + r % 20) + " 12:00:00");
            }
            rows.push_back(std::move(row));
        }
    }
};

const Page& ThePage() {
    // A function-local static, so the page is built on first use and shared by every benchmark,
    // outside their timed loops.
    static Page p;
    return p;
}

struct Rig {
    QtMfgGrid grid;
    ZoMfgItem mfg;
    // The grid is sized, shown and bound once per benchmark, and pending events are handled before
    // any timing starts.
    Rig() {
        grid.resize(1280, 720);
        grid.show();
        mfg.CurrRowFlag = "*";
        mfg.BindControl(&grid, nullptr, nullptr);
        QApplication::processEvents();
    }
    void Fill() {
        const Page& p = ThePage();
        grid.SetRedraw(false);
        grid.SetTag(kSeeMeExit);
        mfg.AddTitle(p.titles, kCols, 1, "");
        for (const auto& r : p.rows) mfg.AddRow(r, -1, false);
        mfg.OptEndRow(true, 0);
        mfg.MaxDispCols(-1, true, true);
        mfg.ReSize();
        grid.SetTag("");
        grid.SetRedraw(true);
    }
};

void BM_FillAndPaintPage(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        rig.Fill();
        // grab() renders the widget into a pixmap, which forces a full paint even offscreen.
        QPixmap shot = rig.grid.grab();
        benchmark::DoNotOptimize(shot);
    }
    // One item is one cell: 500 × 20 = 10,000 per iteration.
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_FillAndPaintPage)->Unit(benchmark::kMillisecond);

void BM_FillPage(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) rig.Fill();
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_FillPage)->Unit(benchmark::kMillisecond);

void BM_PaintPage(benchmark::State& state) {
    Rig rig;
    // Filled once before the loop, so only the paint is timed.
    rig.Fill();
    for (auto _ : state) {
        QPixmap shot = rig.grid.grab();
        benchmark::DoNotOptimize(shot);
    }
}
BENCHMARK(BM_PaintPage)->Unit(benchmark::kMillisecond);

// Fitting every column over every row (not only the visible ones).
void BM_FitAllRows(benchmark::State& state) {
    Rig rig;
    rig.Fill();
    // Differs from the call in Fill only in its second argument.
    for (auto _ : state) rig.mfg.MaxDispCols(-1, false, true);
}
BENCHMARK(BM_FitAllRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Set only when unset, so a caller's choice of platform wins, and before QApplication, which
    // picks the platform when it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
