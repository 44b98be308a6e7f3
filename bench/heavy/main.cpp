// Heavy workspaces against light ones, with the real widgets.
//
//   bench_heavy [-n PAIRS] [ui]     in this process, on $DISPLAY (offscreen
//                                   when QT_QPA_PLATFORM says so): showing the
//                                   Python tab of 300 cells against the Data
//                                   tab, the History tab of 200 entries against
//                                   the Data tab, opening a 300-cell notebook
//                                   file, and wheel notches through 300 cells
//                                   (one of them with 1 MB of output and 4 plots)
//   bench_heavy [-n PAIRS] start    whole processes of the kx57 beside this
//                                   program, in turn on the heavy workspace
//                                   (44 cells of 250 KB, 200 history entries)
//                                   and on the default one: launch until the
//                                   process goes quiet (its threads use no CPU
//                                   for 250 ms) with the window shown, and the
//                                   peak resident memory; and a workspace of
//                                   101 cells with 9.4 KB of output each
//   bench_heavy write DIR           writes that heavy workspace into DIR, to
//                                   try by hand with XDG_DATA_HOME=DIR
//
// Each in-process step is timed until its layout and painting are done.

#include "app/model/AppModel.h"
#include "app/model/FilePanels.h"
#include "app/studio/WorkspaceView.h"
#include "app/studio/notebook/NotebookCellView.h"
#include "app/studio/notebook/NotebookView.h"
#include "bench/common/QuietSpawn.h"
#include "core/workspace/NotebookStore.h"
#include "core/workspace/WorkspaceStore.h"
#include "tests/app/studio/WheelEvents.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace kx57;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printRow(const char* name, const std::vector<double>& values, const char* unit)
{
    if (values.empty())
        return;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::printf("%-34s median %9.2f  min %9.2f  max %9.2f %s\n", name, median(values), *low, *high, unit);
}

std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> result;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        result.push_back(a[i] / b[i]);
    return result;
}

// A source of about `bytes` bytes in lines of Python of usual length.
std::string pythonSource(std::size_t bytes, unsigned seed)
{
    std::string text;
    text.reserve(bytes + 80);
    unsigned line = 0;
    while (text.size() < bytes) {
        if (!text.empty())
            text += '\n';
        switch (line++ % 4) {
        case 0: text += "def step_" + std::to_string(seed) + "_" + std::to_string(line) + "(x):  # one step"; break;
        case 1: text += "    y = x * " + std::to_string(line * 7 % 101) + " + 0.5"; break;
        case 2: text += "    print('value', y, \"of\", len(str(y)))"; break;
        default: text += "    return float(y) if y else None"; break;
        }
    }
    text.resize(bytes);
    return text;
}

std::string printedOutput(std::size_t bytes)
{
    std::string text;
    text.reserve(bytes + 80);
    for (unsigned row = 0; text.size() < bytes; ++row)
        text += "row " + std::to_string(row) + ": " + std::to_string(row * 7919 % 1000003) + " " +
                std::to_string(row * 104729 % 1000003) + "\n";
    text.resize(bytes);
    return text;
}

Bytes plotPng(int seed)
{
    QImage image(700, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(QColor(201, 94, 54), 2));
    for (int x = 0; x < 700; x += 4)
        painter.drawLine(x, 150 + (x * seed) % 120 - 60, x + 4, 150 + ((x + 4) * seed) % 120 - 60);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(bytes.begin(), bytes.end());
}

// `count` cells of about `sourceBytes` each, with small outputs.
std::vector<NotebookCell> smallCells(std::size_t count, std::size_t sourceBytes = 300)
{
    std::vector<NotebookCell> cells;
    for (std::size_t i = 0; i < count; ++i) {
        NotebookCell cell;
        cell.id = Uuid::random();
        cell.source = pythonSource(sourceBytes, static_cast<unsigned>(i));
        cell.output = i % 3 == 0 ? "value " + std::to_string(i) + "\n" + std::to_string(i * i) : std::string();
        cell.duration = 0.01 * static_cast<double>(i % 7);
        cells.push_back(std::move(cell));
    }
    return cells;
}

std::vector<HistoryEntry> historyEntries(std::size_t count)
{
    std::vector<HistoryEntry> history;
    for (std::size_t i = 0; i < count; ++i)
        history.push_back({Uuid::random(), std::to_string(i) + "*3+sin(" + std::to_string(i) + ")",
                           std::to_string(i * 3) + ".8414709848", Date{static_cast<double>(i)}});
    return history;
}

void writeWorkspace(const fs::path& dataHome, std::vector<NotebookCell> cells, std::vector<HistoryEntry> history)
{
    WorkspaceSnapshot snapshot = AppModel(false).snapshot();
    snapshot.cells = std::move(cells);
    snapshot.history = std::move(history);
    fs::create_directories(dataHome / "KX57");
    WorkspaceStore::save(snapshot, dataHome / "KX57" / "workspace.json");
}

// Lets the posted work (layout, deferred deletes, painting) run to its end.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

double timed(const std::function<void()>& step)
{
    const Clock::time_point start = Clock::now();
    step();
    settle();
    return msSince(start);
}

class OnePanel : public FilePanels {
public:
    explicit OnePanel(fs::path path) : path_(std::move(path)) {}
    std::optional<fs::path> chooseFileToOpen(const FilePanelRequest&) override { return path_; }
    std::optional<fs::path> chooseFileToSave(const FilePanelRequest&) override { return std::nullopt; }

private:
    fs::path path_;
};

int liveCellViews(QWidget* root)
{
    return static_cast<int>(root->findChildren<NotebookCellView*>().size());
}

// Shows `tab` and then the Data tab, each from the Graph tab, in turn: the
// times of each, after one pair not counted.
std::pair<std::vector<double>, std::vector<double>> tabAgainstData(AppModel& model, StudioTab tab, int pairs,
                                                                   const std::function<void()>& after = {})
{
    std::vector<double> shown, data;
    for (int run = 0; run < pairs + 1; ++run) {
        model.setStudioTab(StudioTab::graph);
        settle();
        const double t = timed([&] { model.setStudioTab(tab); });
        if (after)
            after();
        model.setStudioTab(StudioTab::graph);
        settle();
        const double d = timed([&] { model.setStudioTab(StudioTab::data); });
        if (run == 0)
            continue;
        shown.push_back(t);
        data.push_back(d);
    }
    return {shown, data};
}

void runUi(int pairs, const fs::path& scratch)
{
    std::printf("in-process steps, %d pairs, platform %s\n", pairs, qPrintable(QGuiApplication::platformName()));

    // The Python tab of 300 cells against the Data tab, each from the Graph tab.
    {
        auto model = std::make_unique<AppModel>(false);
        model->setCells(smallCells(300));
        model->setStudioTab(StudioTab::graph);
        WorkspaceView root(*model);
        root.resize(1200, 900);
        root.show();
        settle();
        int views = 0;
        const auto [python, data] =
            tabAgainstData(*model, StudioTab::notebook, pairs, [&] { views = liveCellViews(&root); });
        printRow("show Python tab, 300 cells", python, "ms");
        printRow("show Data tab", data, "ms");
        printRow("ratio Python/Data, per pair", ratios(python, data), "");
        std::printf("%-34s %d\n", "cell views built", views);

        // The History tab with 200 entries against the Data tab.
        model->setCells(smallCells(1));
        for (int i = 0; i < 200; ++i) {
            model->setExpression(std::to_string(i) + "*3");
            model->evaluate();
        }
        const auto [history, data2] = tabAgainstData(*model, StudioTab::history, pairs);
        std::printf("(history holds %zu entries)\n", model->history().size());
        printRow("show History tab, 200 entries", history, "ms");
        printRow("show Data tab", data2, "ms");
        printRow("ratio History/Data, per pair", ratios(history, data2), "");
    }

    // The Python tab with two cells of 250 KB in sight, against the Data tab.
    {
        auto model = std::make_unique<AppModel>(false);
        std::vector<NotebookCell> cells = smallCells(2, 250'000);
        model->setCells(cells);
        model->setStudioTab(StudioTab::graph);
        WorkspaceView root(*model);
        root.resize(1200, 900);
        root.show();
        settle();
        const auto [python, data] = tabAgainstData(*model, StudioTab::notebook, pairs);
        printRow("show Python tab, 2 cells of 250 KB", python, "ms");
        printRow("ratio to the Data tab, per pair", ratios(python, data), "");

        // One cell of 256,000 bytes on one line.
        NotebookCell line;
        line.id = Uuid::random();
        for (unsigned i = 0; line.source.size() < AppModel::maximumCellSourceBytes; ++i)
            line.source += "x" + std::to_string(i) + " = " + std::to_string(i * 7) + "; ";
        line.source.resize(AppModel::maximumCellSourceBytes);
        model->setCells({line});
        const auto [oneLine, data3] = tabAgainstData(*model, StudioTab::notebook, pairs);
        printRow("show Python tab, one 256,000-byte line", oneLine, "ms");
        printRow("ratio to the Data tab, per pair", ratios(oneLine, data3), "");
    }

    // Opening a notebook file of 300 cells, on the Python tab.
    {
        const fs::path file = scratch / "notebook-300.json";
        NotebookStore::save(smallCells(300), file);
        auto model = std::make_unique<AppModel>(false);
        model->setFilePanels(std::make_unique<OnePanel>(file));
        model->setStudioTab(StudioTab::notebook);
        WorkspaceView root(*model);
        root.resize(1200, 900);
        root.show();
        settle();
        std::vector<double> opens;
        for (int run = 0; run < pairs + 1; ++run) {
            model->setCells(smallCells(1));
            settle();
            const double t = timed([&] { model->importNotebook(); });
            if (run > 0)
                opens.push_back(t);
        }
        printRow("open a 300-cell notebook file", opens, "ms");
    }

    // Wheel notches from the top of 300 cells to the bottom and back; the
    // middle cell holds 1 MB of output and 4 plots.
    {
        std::vector<NotebookCell> cells = smallCells(299);
        NotebookCell big;
        big.id = Uuid::random();
        big.source = "for row in range(16384):\n    print(row)";
        big.output = printedOutput(AppModel::maximumCellOutputBytes);
        for (int i = 0; i < 4; ++i)
            big.plots.push_back(plotPng(i + 2));
        cells.insert(cells.begin() + 150, big);
        auto model = std::make_unique<AppModel>(false);
        model->setCells(cells);
        model->setStudioTab(StudioTab::notebook);
        WorkspaceView root(*model);
        root.resize(1200, 900);
        root.show();
        settle();
        auto* notebook = qobject_cast<NotebookView*>(root.tabContent());
        QScrollArea* list = notebook->cellList();
        QWidget* viewport = list->viewport();
        const QPoint middle = viewport->rect().center();
        std::vector<double> notches;
        int most = 0;
        for (int direction : {-120, 120}) {
            for (int notch = 0; notch < 20000; ++notch) {
                QScrollBar* bar = list->verticalScrollBar();
                const int before = bar->value();
                notches.push_back(timed([&] { test::wheel(viewport, middle, direction); }));
                most = std::max(most, liveCellViews(&root));
                if (bar->value() == before)
                    break; // the end of the list
            }
        }
        printRow("wheel notch over 300 cells", notches, "ms");
        const auto over = std::count_if(notches.begin(), notches.end(), [](double ms) { return ms > 16.7; });
        std::printf("%-34s %zu of %zu notches over 16.7 ms; at most %d cell views alive\n", "", static_cast<size_t>(over),
                    notches.size(), most);
    }
}

// --- whole processes -------------------------------------------------------

struct Launch {
    double settledMs = 0;
    double peakMb = 0;
};

// The CPU time all threads of a process have used, in nanoseconds.
long long processRuntime(pid_t pid)
{
    long long total = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        long long ns = 0;
        if (stat >> ns)
            total += ns;
    }
    return total;
}

double peakResidentMb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

std::optional<Launch> launch(const fs::path& program, const fs::path& dataHome)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "XDG_DATA_HOME=", 14) != 0)
            environment.emplace_back(*entry);
    environment.push_back("XDG_DATA_HOME=" + dataHome.string());
    const std::string path = program.string();
    Clock::time_point start;
    pid_t child = 0;
    const int spawned = bench::spawnQuietly({path}, environment, child, start);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s\n", path.c_str());
        return std::nullopt;
    }
    // Quiet: less than 0.1 ms of CPU over 250 ms.
    long long last = 0;
    double lastBusy = 0;
    std::optional<Launch> result;
    while (msSince(start) < 30000) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        const long long now = processRuntime(child);
        const double at = msSince(start);
        if (now - last > 100000) {
            last = now;
            lastBusy = at;
        }
        if (last > 0 && at - lastBusy > 250) {
            result = Launch{lastBusy, peakResidentMb(child)};
            break;
        }
    }
    ::kill(-child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return result;
}

// 44 cells of 250 KB and 200 history entries.
void writeHeavyWorkspace(const fs::path& dataHome)
{
    std::vector<NotebookCell> cells;
    for (unsigned i = 0; i < 44; ++i) {
        NotebookCell cell;
        cell.id = Uuid::random();
        cell.source = pythonSource(250'000, i);
        cells.push_back(std::move(cell));
    }
    writeWorkspace(dataHome, std::move(cells), historyEntries(200));
}

void runStart(int pairs, const fs::path& scratch, const fs::path& program)
{
    const fs::path heavy = scratch / "heavy";
    const fs::path light = scratch / "default";
    const fs::path outputs = scratch / "outputs";
    writeHeavyWorkspace(heavy);
    fs::create_directories(light);
    // 101 cells with 9.4 KB of output each.
    std::vector<NotebookCell> printed = smallCells(101);
    for (NotebookCell& cell : printed)
        cell.output = printedOutput(9'400);
    writeWorkspace(outputs, std::move(printed), {});
    std::printf("whole processes of %s, %d pairs after one, heavy workspace %.1f MB\n", program.c_str(), pairs,
                static_cast<double>(fs::file_size(heavy / "KX57" / "workspace.json")) / 1e6);
    std::vector<double> heavyMs, lightMs, heavyMb, lightMb, outputsMs, outputsRatio;
    for (int run = 0; run < pairs + 1; ++run) {
        // The workspace is saved again by the program: it starts from the same file.
        const auto a = launch(program, heavy);
        const auto b = launch(program, light);
        const auto c = launch(program, outputs);
        fs::remove_all(light / "KX57");
        if (!a || !b || !c) {
            std::fprintf(stderr, "a run did not settle within 30 s\n");
            return;
        }
        if (run == 0)
            continue;
        heavyMs.push_back(a->settledMs);
        outputsMs.push_back(c->settledMs);
        outputsRatio.push_back(c->settledMs / b->settledMs);
        lightMs.push_back(b->settledMs);
        heavyMb.push_back(a->peakMb);
        lightMb.push_back(b->peakMb);
    }
    // The model alone on the same file, in this process: the part of the
    // start that is no view's.
    std::vector<double> modelMs;
    for (int run = 0; run < pairs + 1; ++run) {
        const fs::path copy = scratch / "model";
        fs::remove_all(copy);
        fs::create_directories(copy / "KX57");
        fs::copy_file(heavy / "KX57" / "workspace.json", copy / "KX57" / "workspace.json");
        const Clock::time_point start = Clock::now();
        { AppModel model(true, copy); }
        if (run > 0)
            modelMs.push_back(msSince(start));
    }
    printRow("heavy: start to settled", heavyMs, "ms");
    printRow("default: start to settled", lightMs, "ms");
    printRow("ratio heavy/default, per pair", ratios(heavyMs, lightMs), "");
    printRow("heavy: the model alone loads it", modelMs, "ms");
    printRow("101 outputs of 9.4 KB: settled", outputsMs, "ms");
    printRow("ratio to default, per run", outputsRatio, "");
    printRow("heavy: peak resident", heavyMb, "MB");
    printRow("default: peak resident", lightMb, "MB");
}

} // namespace

int main(int argc, char** argv)
{
    int pairs = 5;
    std::string mode = "ui";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-n") && i + 1 < argc)
            pairs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "write") && i + 1 < argc) {
            // For trying by hand: XDG_DATA_HOME=DIR kx57
            writeHeavyWorkspace(argv[++i]);
            return 0;
        } else
            mode = argv[i];
    }
    std::string pattern = (fs::temp_directory_path() / "kx57-heavy-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 2;
    const fs::path scratch = pattern;
    if (mode == "start") {
        const fs::path self = fs::read_symlink("/proc/self/exe").parent_path();
        runStart(pairs, scratch, self / "kx57");
    } else {
        QApplication app(argc, argv);
        runUi(pairs, scratch);
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return 0;
}
