// The main window: building it and its start-up steps up to the first
// paint (in-process, offscreen, in a home of its own), and the memory a
// result holds in the window: one page of 500 rows x 20 columns filled
// into the window's grid again and again, with the process's resident size
// reported after each round (it stays flat: the grid holds one page).
// The cold start of the program as a process is timed by
// kelvo3_start.sh beside this file.
// Runs offscreen: ./bench_main
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchHome.h"
#include "QtEventLoop.h"
#include "QtMfgGrid.h"
#include "frmMain.h"
#include "paxIni.h"

namespace {

constexpr int kRows = 500, kCols = 20;

double ResidentMB() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4096.0 / (1024 * 1024);
}

StartOptions Quiet() {
    StartOptions o;
    o.LinkKelvoSrv = false;
    o.ShowTips = false;
    o.Maximize = false;
    return o;
}

void BM_MainWindowToFirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        bool painted = false;
        StartOptions o = Quiet();
        o.OnFirstPaint = [&] { painted = true; };
        frmMain w(o);
        w.MsgBoxHook = [](const std::string&, int32_t, const std::string&) { return 1; };
        w.resize(1280, 800);
        w.FormLoad({});
        while (!painted) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
BENCHMARK(BM_MainWindowToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_ResultPageInTheWindow(benchmark::State& state) {
    frmMain w(Quiet());
    w.MsgBoxHook = [](const std::string&, int32_t, const std::string&) { return 1; };
    w.resize(1280, 800);
    w.FormLoad({});
    QApplication::processEvents();
    std::vector<std::string> titles;
    for (int c = 1; c <= kCols; ++c) titles.push_back("column_" + std::to_string(c));
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= kRows; ++r) {
        std::vector<std::string> row;
        for (int c = 1; c <= kCols; ++c) row.push_back(c % 2 ? "中文内容 " + std::to_string(r) : std::to_string(r * c));
        rows.push_back(std::move(row));
    }
    ZoMfgItem mfg;
    mfg.CurrRowFlag = "*";
    mfg.BindControl(w.Grid(), nullptr, nullptr);
    double first = 0;
    for (auto _ : state) {
        w.Grid()->SetRedraw(false);
        mfg.AddTitle(titles, kCols, 1, "");
        for (const auto& r : rows) mfg.AddRow(r, -1, false);
        mfg.OptEndRow(true, 0);
        mfg.MaxDispCols(-1, true, true);
        mfg.ReSize();
        w.Grid()->SetRedraw(true);
        QPixmap shot = w.Grid()->grab();
        benchmark::DoNotOptimize(shot);
        if (first == 0) first = ResidentMB();
    }
    state.counters["rss_first_MB"] = first;
    state.counters["rss_last_MB"] = ResidentMB();
}
BENCHMARK(BM_ResultPageInTheWindow)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A home of its own: nothing of the user's settings or store is read or
    // written.
    const std::string dir = MakeBenchHome("kelvo_bench_main");

    QApplication app(argc, argv);
    QtEventLoop loop;
    loop.Install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(dir);
    return 0;
}
