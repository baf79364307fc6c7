// The tree against the private stack: from the click on a folder to the
// painted tree, for the tables folder of a database of 2,000 tables and for
// a table of 300 columns (its columns folder and the other detail folders).
// Each round reads afresh through the gateway in a window of its own (made
// and connected outside the timing) and ends with the tree painted into a
// pixmap.
//
// Needs a running stack: scripts/stack/kelvo_stack.sh start DIR, then
//   KELVO_STACK_ENV=DIR/stack.env ./bench_tree
// The database kelvo_it_bench_tree is made on the first run (about a minute)
// and kept for the next.
//
// The benchmarks named Catalogue*, Connect* and Grid1M* need the databases
// that bench/window_bench.sh makes (10,000 tables and one of 1,000 columns;
// the benchmark table with 1,000,000 rows); they are skipped without them.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QAction>
#include <QPixmap>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <chrono>
#include <QTreeWidgetItemIterator>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "../../tests/integration/stack.h"
#include "../../tests/model/StackConnection.h"
#include "DCItem.h"
#include "FileTx.h"
#include "KelvoRecords.h"
#include "BenchHome.h"
#include "QtEventLoop.h"
#include "QtKeyedTree.h"
#include "QtMfgGrid.h"
#include "ResultPane.h"
#include "frmMain.h"
#include "paxIni.h"

namespace {

constexpr int kTables = 2000, kColumns = 300;
const char* const kDB = "kelvo_it_bench_tree";

std::string Count(const std::string& sql) {
    const auto r = kelvo_it::Sql("information_schema", sql);
    const auto nl = r.out.find('\n');
    return nl == std::string::npos ? "" : r.out.substr(nl + 1, r.out.find('\n', nl + 1) - nl - 1);
}

// The database of 2,000 tables and the table of 300 columns, once.
void MakeDatabase() {
    const std::string tables =
        Count(std::string("SELECT COUNT(*) FROM TABLES WHERE TABLE_SCHEMA='") + kDB + "'");
    if (tables == std::to_string(kTables + 1)) return;
    auto must = [](const kelvo_it::RunResult& r) {
        if (r.exitCode != 0) {
            std::fprintf(stderr, "making the benchmark database failed: %s\n", r.err.c_str());
            std::exit(1);
        }
    };
    must(kelvo_it::Sql("", std::string("DROP DATABASE IF EXISTS ") + kDB + "; CREATE DATABASE " + kDB));
    std::string sql;
    for (int i = 1; i <= kTables; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "t%04d", i);
        sql += std::string("CREATE TABLE ") + name + " (id INT PRIMARY KEY, v VARCHAR(20));";
        if (i % 200 == 0) {
            must(kelvo_it::Sql(kDB, sql));
            sql.clear();
        }
    }
    std::string wide = "CREATE TABLE wide300 (c0001 INT PRIMARY KEY";
    for (int c = 2; c <= kColumns; ++c) {
        char name[16];
        std::snprintf(name, sizeof name, "c%04d", c);
        wide += std::string(", ") + name + (c % 10 ? " INT" : " VARCHAR(20)");
    }
    must(kelvo_it::Sql(kDB, wide + ")"));
}

struct Window {
    frmMain w;
    std::shared_ptr<DCItem> conn;
    std::string connKey, dbKey, tablesKey;
    // connect false: the connection is only added, not connected.
    explicit Window(const char* db = kDB, bool connect = true, bool linked = false) : w(Quiet(linked)) {
        w.MsgBoxHook = [](const std::string&, int32_t, const std::string&) { return 1; };
        w.resize(1280, 800);
        w.FormLoad({});
        w.show();
        // A linked window first links (and starts the coordinator when it
        // is not running): that is no part of what is measured.
        for (int i = 0; linked && i < 300 && !Linked(); ++i) QTest::qWait(50);
        conn = kelvo_it::AddStackConnection(*w.App(), "bench", db, {{"GroupName", "Sample Group"}});
        w.EventLoadWebDCItemsOK();
        connKey = w.App()->GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, conn.get());
        if (!connect) return;
        Select(connKey);
        dbKey = Find(db);
        Select(dbKey);
        tablesKey = w.App()->GetTreeViewKey(xpTreeViewKeyType_Tables, xpDBConnType_Kelvo, conn.get(),
                                            w.App()->CurrKelvoItem().get());
    }
    static StartOptions Quiet(bool linked = false) {
        StartOptions o;
        o.LinkKelvoSrv = linked;
        o.ShowTips = false;
        o.Maximize = false;
        return o;
    }
    bool Linked() const {
        FileTxCli* link = w.App()->KelvoSrvLink();
        return link && link->OptStatus() == 0 && link->moFileTxItem().ConnStatus == ftConnStatus_Conneted;
    }
    // What a click does: the selection is read, then the node loads.
    void Select(const std::string& key) {
        w.Tree()->setCurrentItem(w.Tree()->Node(key));
        w.Opt_vLeft_NodeClick();
    }
    std::string Find(const std::string& text) const {
        for (QTreeWidgetItemIterator it(w.Tree()); *it; ++it)
            if ((*it)->text(0).toStdString() == text) return w.Tree()->KeyOf(*it);
        return {};
    }
    // The node opened and the tree painted, as the user then sees it.
    void Paint(const std::string& key) {
        w.Tree()->SetNodeExpanded(key, true);
        w.Tree()->scrollToItem(w.Tree()->Node(key));
        QApplication::processEvents();
        QPixmap shot = w.Tree()->grab();
        benchmark::DoNotOptimize(shot);
    }
};

// The longest time the event loop did not turn while it ran: a precise
// 2 ms timer notes the gaps between its turns, on the wall clock and in
// the CPU time of this thread (the work done without a turn; on a busy
// machine the wall gaps also hold the time the process waited for a CPU).
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

class FreezeWatch {
public:
    FreezeWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Turn(); });
        last_ = std::chrono::steady_clock::now();
        lastCpu_ = ThreadSeconds();
        timer_.start();
    }
    // Stops; the worst gaps of all watches stopped go to the counters.
    void Stop() {
        timer_.stop();
        Turn();
        wallMs_ = std::max(wallMs_, worst_ * 1000.0);
        cpuMs_ = std::max(cpuMs_, worstCpu_ * 1000.0);
    }
    static void Report(benchmark::State& state) {
        state.counters["worst_freeze_ms"] = wallMs_;
        state.counters["worst_freeze_cpu_ms"] = cpuMs_;
        wallMs_ = cpuMs_ = 0;
    }

private:
    void Turn() {
        const auto now = std::chrono::steady_clock::now();
        const double cpu = ThreadSeconds();
        worst_ = std::max(worst_, std::chrono::duration<double>(now - last_).count());
        worstCpu_ = std::max(worstCpu_, cpu - lastCpu_);
        last_ = now;
        lastCpu_ = cpu;
    }
    QTimer timer_;
    std::chrono::steady_clock::time_point last_;
    double lastCpu_ = 0;
    double worst_ = 0, worstCpu_ = 0;
    static inline double wallMs_ = 0, cpuMs_ = 0;
};

// The click on a wide table to its painted columns folder, in a window of
// its own each round (the tables listed, nothing of the table read yet);
// the columns shown.
int ClickWideTable(benchmark::State& state, const char* db, const char* table, bool watchFreezes) {
    int shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<Window>(db);
        w->Select(w->tablesKey);
        const std::string key = w->Find(table);
        state.ResumeTiming();
        std::optional<FreezeWatch> watch;
        if (watchFreezes) watch.emplace();
        w->Select(key);
        std::string cols;
        if (QTreeWidgetItem* n = w->w.Tree()->Node(key))
            for (int i = 0; i < n->childCount() && cols.empty(); ++i)
                if (n->child(i)->text(0).startsWith(QString::fromUtf8("列"))) cols = w->w.Tree()->KeyOf(n->child(i));
        w->Paint(cols.empty() ? key : cols);
        if (watch) watch->Stop();
        state.PauseTiming();
        shown = cols.empty() ? 0 : w->w.Tree()->Node(cols)->childCount();
        w.reset();
        state.ResumeTiming();
    }
    return shown;
}

long RssKiB();

// The click on the tables folder to the painted tree, in a window of its
// own each round (connected, the database listed, nothing of its tables
// read yet); the tables shown, and the resident size at the end.
int ClickTablesFolder(benchmark::State& state, const char* db, bool watchFreezes, long* rss) {
    int shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<Window>(db);
        state.ResumeTiming();
        std::optional<FreezeWatch> watch;
        if (watchFreezes) watch.emplace();
        w->Select(w->tablesKey);
        w->Paint(w->tablesKey);
        if (watch) watch->Stop();
        state.PauseTiming();
        if (rss) *rss = RssKiB();
        shown = 0;
        for (QTreeWidgetItemIterator it(w->w.Tree()->Node(w->tablesKey)); *it; ++it)
            shown += w->w.Tree()->KeyOf(*it).rfind("~!8!~", 0) == 0;
        w.reset();
        state.ResumeTiming();
    }
    return shown;
}

void BM_ExpandTablesFolder2000(benchmark::State& state) {
    MakeDatabase();
    state.counters["tables"] = ClickTablesFolder(state, kDB, false, nullptr);
}
BENCHMARK(BM_ExpandTablesFolder2000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ExpandTable300Columns(benchmark::State& state) {
    MakeDatabase();
    const int shown = ClickWideTable(state, kDB, "wide300", false);
    state.counters["columns"] = shown;
    if (shown != kColumns) state.SkipWithError("the columns did not all show");
}
BENCHMARK(BM_ExpandTable300Columns)->Unit(benchmark::kMillisecond)->Iterations(5);

// Ctrl+E to the first page painted in the grid: a SELECT of the first 100
// rows of the wide table's catalogue (300 rows, 6 columns) through the gateway.
void BM_ExecuteToFirstPage(benchmark::State& state) {
    MakeDatabase();
    auto w = std::make_unique<Window>();
    w->w.CmdEditor()->setPlainText(QString::fromUtf8(
        "SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, IS_NULLABLE, COLUMN_DEFAULT, ORDINAL_POSITION "
        "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = 'kelvo_it_bench_tree' AND TABLE_NAME = 'wide300'"));
    w->conn->SetRowsPerComm(100);
    w->conn->SetRowsPerPage(100);
    int rows = 0;
    for (auto _ : state) {
        w->w.RunCommand("mnuQuery_Execute");
        QPixmap shot = w->w.Grid()->grab();
        benchmark::DoNotOptimize(shot);
        state.PauseTiming();
        rows = w->w.Grid()->Rows() - 1;
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    if (rows != 100) state.SkipWithError("the first page did not show 100 rows");
}
BENCHMARK(BM_ExecuteToFirstPage)->Unit(benchmark::kMillisecond)->Iterations(10);

// The table of 100,000 rows, once.
void MakeBigTable() {
    if (Count(std::string("SELECT COUNT(*) FROM TABLES WHERE TABLE_SCHEMA='") + kDB + "' AND TABLE_NAME='big100k'") ==
        "1")
        return;
    const auto r = kelvo_it::Sql(kDB,
                                 "CREATE TABLE big100k (id INT PRIMARY KEY, qty INT NOT NULL, total BIGINT, "
                                 "price DECIMAL(12,2), code VARCHAR(30), name VARCHAR(40), born DATE, changed DATETIME);"
                                 "INSERT INTO big100k SELECT seq, seq % 1000, seq * 7919, seq / 7, "
                                 "CONCAT('C-', LPAD(seq, 8, '0')), CONCAT('name ', seq), "
                                 "DATE('2000-01-01') + INTERVAL (seq % 9000) DAY, "
                                 "TIMESTAMP('2020-01-01 00:00:00') + INTERVAL seq MINUTE FROM seq_1_to_100000");
    if (r.exitCode != 0) {
        std::fprintf(stderr, "making big100k failed: %s\n", r.err.c_str());
        std::exit(1);
    }
}

long RssKiB() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld", &kib) == 1) break;
    std::fclose(f);
    return kib;
}

// A window on the table of 100,000 rows, its statement in the editor, 100
// rows a slice and a page.
std::unique_ptr<Window> BigTableWindow() {
    MakeDatabase();
    MakeBigTable();
    auto w = std::make_unique<Window>();
    w->w.CmdEditor()->setPlainText("select * from big100k");
    w->conn->SetRowsPerComm(100);
    w->conn->SetRowsPerPage(100);
    return w;
}

// Ctrl+E on select * from a table of 100,000 rows to the first page
// painted in the grid (100 rows a page).
void BM_ExecuteBigToFirstPage(benchmark::State& state) {
    auto w = BigTableWindow();
    for (auto _ : state) {
        w->w.RunCommand("mnuQuery_Execute");
        QPixmap shot = w->w.Grid()->grab();
        benchmark::DoNotOptimize(shot);
    }
    state.counters["rows"] = w->w.Grid()->Rows() - 1;
}
BENCHMARK(BM_ExecuteBigToFirstPage)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole result paged through the grid from its end row, 100 rows a
// page: the time per page, and the window's resident size at the end.
void BM_PageThrough100k(benchmark::State& state) {
    auto w = BigTableWindow();
    int pages = 0;
    long rss = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w->w.RunCommand("mnuQuery_Execute");
        state.ResumeTiming();
        UiGrid* g = w->w.Results().GridItem().Grid();
        pages = 0;
        for (int last = -1; g->Rows() != last;) {
            last = g->Rows();
            // What the user does: Down on the last row.
            g->SetRowCol(g->Rows() - 1, 1);
            w->w.Grid()->setFocus();
            QTest::keyClick(w->w.Grid(), Qt::Key_Down);
            ++pages;
        }
        state.PauseTiming();
        rss = RssKiB();
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    state.counters["rows"] = w->w.Grid()->Rows() - 1;
    state.counters["s_per_page"] = benchmark::Counter(pages, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["rss_MiB_end"] = static_cast<double>(rss) / 1024.0;
}
BENCHMARK(BM_PageThrough100k)->Unit(benchmark::kMillisecond)->Iterations(1);

// From the Cancel button to the window ready again, while a statement that
// sleeps two seconds is in flight (the time measured is that gap only).
void BM_CancelToReady(benchmark::State& state) {
    MakeDatabase();
    auto w = std::make_unique<Window>();
    w->w.CmdEditor()->setPlainText("SELECT SLEEP(2)");
    double worst = 0;
    for (auto _ : state) {
        std::chrono::steady_clock::time_point cancelAt{};
        QTimer::singleShot(300, [&] {
            cancelAt = std::chrono::steady_clock::now();
            w->w.Button("Cancel")->trigger();
        });
        w->w.RunCommand("mnuQuery_Execute");
        const auto ready = std::chrono::steady_clock::now();
        const double gap = std::chrono::duration<double>(ready - cancelAt).count();
        if (cancelAt.time_since_epoch().count() == 0 || w->w.IsBusy()) {
            state.SkipWithError("the statement was not cancelled");
            break;
        }
        worst = std::max(worst, gap);
        state.SetIterationTime(gap);
        // The gateway still sleeps out the statement; let it finish.
        state.PauseTiming();
        QTest::qWait(2000);
        state.ResumeTiming();
    }
    state.counters["worst_s"] = worst;
}
BENCHMARK(BM_CancelToReady)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// ---- what bench/window_bench.sh makes ----

const char* const kCatalogueDB = "kelvo_bench_catalogue";  // 10,000 tables and wide1000
const char* const kGridDB = "kelvo_bench_grid";            // big: 1,000,000 rows x 8 columns
constexpr int kBigTables = 10000, kWideColumns = 1000;

bool HasDatabase(const char* db, const char* table) {
    return Count(std::string("SELECT COUNT(*) FROM TABLES WHERE TABLE_SCHEMA='") + db + "' AND TABLE_NAME='" +
                 table + "'") == "1";
}


// The click on the tables folder of a database of 10,000 tables to the
// painted tree; the longest freeze of the window meanwhile; its resident
// size at the end.
void BM_CatalogueTables10000(benchmark::State& state) {
    if (!HasDatabase(kCatalogueDB, "wide1000")) {
        state.SkipWithError("no kelvo_bench_catalogue: run bench/window_bench.sh");
        return;
    }
    long rss = 0;
    const int shown = ClickTablesFolder(state, kCatalogueDB, true, &rss);
    state.counters["tables"] = shown;
    FreezeWatch::Report(state);
    state.counters["rss_MiB"] = static_cast<double>(rss) / 1024.0;
    if (shown != kBigTables + 1) state.SkipWithError("the tables did not all show");
}
BENCHMARK(BM_CatalogueTables10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The click on a table of 1,000 columns to its painted columns folder.
void BM_CatalogueTable1000Columns(benchmark::State& state) {
    if (!HasDatabase(kCatalogueDB, "wide1000")) {
        state.SkipWithError("no kelvo_bench_catalogue: run bench/window_bench.sh");
        return;
    }
    const int shown = ClickWideTable(state, kCatalogueDB, "wide1000", true);
    state.counters["columns"] = shown;
    FreezeWatch::Report(state);
    if (shown != kWideColumns) state.SkipWithError("the columns did not all show");
}
BENCHMARK(BM_CatalogueTable1000Columns)->Unit(benchmark::kMillisecond)->Iterations(3);

// The click on a connection whose password the login dialog asks for (as
// the demo's) to its database list shown, in a window linked to a running
// coordinator: the login sends the changed definition to the coordinator,
// which answers. Arg 0: a window without a coordinator.
void BM_ConnectToDatabaseList(benchmark::State& state) {
    const bool linked = state.range(0) != 0;
    const std::string pwd = kelvo_it::StackValue("KELVO_STACK_DB_PWD");
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<Window>("kelvo_test", false, linked);
        w->conn->IsPrompt = true;
        w->conn->Pwd.clear();
        // The dialog once; a login that fails ends the round.
        w->w.LoginDialogHook = [&pwd, asked = false](DCItem& c) mutable {
            if (asked) return false;
            asked = true;
            c.Pwd = pwd;
            c.IsSavePwd = true;
            return true;
        };
        state.ResumeTiming();
        w->Select(w->connKey);
        const std::string dbs = w->w.App()->GetTreeViewKey(xpTreeViewKeyType_DBs, xpDBConnType_Kelvo, w->conn.get());
        QTreeWidgetItem* n = w->w.Tree()->Node(dbs);
        w->Paint(dbs);
        state.PauseTiming();
        if (w->conn->Status != xpDBConnStatus_Connected || !n || n->childCount() == 0) {
            state.SkipWithError("the connection did not show its databases");
            break;
        }
        w.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ConnectToDatabaseList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// The benchmark table of 1,000,000 rows paged through the grid, 1,000 rows
// a page, from its end row: the growth of the window's resident size; then
// the export of the whole result to CSV, with the growth of the resident
// size over the export's start at its peak.
void BM_Grid1MPageThroughAndExport(benchmark::State& state) {
    if (!HasDatabase(kGridDB, "big")) {
        state.SkipWithError("no kelvo_bench_grid: run bench/window_bench.sh");
        return;
    }
    auto w = std::make_unique<Window>(kGridDB);
    w->w.CmdEditor()->setPlainText("select * from big");
    w->conn->SetRowsPerComm(1000);
    w->conn->SetRowsPerPage(1000);
    const std::string csv = std::filesystem::temp_directory_path() / "kelvo_bench_grid1m.csv";
    w->w.FileDialogHook = [&csv](const std::string&, const std::string&, const std::string&, const std::string&,
                                 bool) { return csv; };
    long before = 0, paged = 0, exportStart = 0, exportPeak = 0;
    int rows = 0;
    double pageSeconds = 0, exportSeconds = 0;
    for (auto _ : state) {
        before = RssKiB();
        const auto t0 = std::chrono::steady_clock::now();
        w->w.RunCommand("mnuQuery_Execute");
        UiGrid* g = w->w.Results().GridItem().Grid();
        for (int last = -1; g->Rows() != last;) {
            last = g->Rows();
            g->SetRowCol(g->Rows() - 1, 1);
            w->w.Grid()->setFocus();
            QTest::keyClick(w->w.Grid(), Qt::Key_Down);
        }
        const auto t1 = std::chrono::steady_clock::now();
        paged = RssKiB();
        rows = g->Rows() - 1;  // the title row; a result grid has no end row
        exportStart = paged;
        exportPeak = paged;
        w->w.ExportProgressHook = [&](QProgressDialog&, long) { exportPeak = std::max(exportPeak, RssKiB()); };
        w->w.RunCommand("mnuFile_ExportResult");
        exportPeak = std::max(exportPeak, RssKiB());
        const auto t2 = std::chrono::steady_clock::now();
        pageSeconds = std::chrono::duration<double>(t1 - t0).count();
        exportSeconds = std::chrono::duration<double>(t2 - t1).count();
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(csv, ec);
    std::filesystem::remove(csv, ec);
    state.counters["rows"] = rows;
    state.counters["page_s"] = pageSeconds;
    state.counters["rss_growth_paging_MiB"] = static_cast<double>(paged - before) / 1024.0;
    state.counters["export_s"] = exportSeconds;
    state.counters["csv_MiB"] = static_cast<double>(size) / 1048576.0;
    state.counters["rss_growth_export_MiB"] = static_cast<double>(exportPeak - exportStart) / 1024.0;
    // The figures stand for the rows reached; a short run says so.
    if (rows < 1000000) {
        const std::string m = w->w.MessageText();
        std::fprintf(stderr, "the grid reached row %d of 1,000,000; the last messages: %s\n", rows,
                     m.substr(m.size() > 600 ? m.size() - 600 : 0).c_str());
    }
}
BENCHMARK(BM_Grid1MPageThroughAndExport)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!std::getenv("KELVO_STACK_ENV")) {
        std::fprintf(stderr, "KELVO_STACK_ENV must name a running stack's stack.env\n");
        return 2;
    }
    const std::string dir = MakeBenchHome("kelvo_bench_tree");
    setenv("LANG", "zh_CN.UTF-8", 1);

    QApplication app(argc, argv);
    QtEventLoop loop;
    loop.Install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove_all(dir);
    return 0;
}
