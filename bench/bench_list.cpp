// The day's list at thousands of tasks, against a throw-away plodwise-server.
//
// Out of process, under Xvfb (the program as a user starts it, 5 runs each, medians):
//   with 1,000 and 5,000 tasks, launch until the list has been painted, and resident memory
//   and CPU time 3 s after that; the floor measured the same way (to its first frame): a bare
//   Qt Widgets window showing 1,000 and 5,000 text labels. Then the program left idle for
//   30 s with 5,000 tasks (one with a reminder hours away): how often it woke up, read from
//   outside.
// In process (offscreen, the home screen over the program's state):
//   a click on a check box posted the moment the list first shows (1,000 tasks), until its
//   tick is painted; a check-off with 2,000 tasks, from the click to the repainted frame;
//   frame times while scrolling the whole 5,000-task list.
//
//   bench_list <plodwise> <minimal_widget> <plodwise-server>
#include "fake_secret_store.h"
#include "home/home_screen.h"
#include "home/row_controls.h"
#include "home/section_list.h"
#include "home/task_row.h"
#include "launch_kit.h"
#include "state/app_state.h"
#include "storage/local_store.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

using namespace plodwise;
using namespace bench;

namespace {

// The day's mix, tasks `from` … `from + count - 1`.
void addTasks(QNetworkAccessManager& http, const QString& api, const QByteArray& token, int from,
              int count) {
    const QDate today = QDate::currentDate();
    for (int i = from; i < from + count; ++i) {
        QJsonObject body = dayMixTask(i, today);
        // One reminder, far from due: an idle program must not poll for it.
        if (i == 0)
            body.insert("reminderAt", QDateTime::currentMSecsSinceEpoch() + 20 * 3'600'000LL);
        request(http, "POST", QUrl(api + "/tasks"), token, body);
    }
}

void printRun(const char* what, const Run& r) {
    std::printf("  %-34s shown %6lld ms   memory %6.1f MiB   CPU %6.0f ms\n", what,
                static_cast<long long>(r.shownMs), r.rssMiB, r.cpuMs);
    std::fflush(stdout);
}

// One line of the memory table: the floor beside the program, medians with their spread.
void printMemoryRow(const char* what, const std::vector<Run>& floor,
                    const std::vector<Run>& program) {
    const double f = medianRun(floor).rssMiB;
    const double p = medianRun(program).rssMiB;
    const auto [f0, f1] = rssSpread(floor);
    const auto [p0, p1] = rssSpread(program);
    std::printf("  %-13s %6.1f MiB (%.1f–%.1f)   %6.1f MiB (%.1f–%.1f)   %5.2f\n", what, f, f0, f1,
                p, p0, p1, p / f);
}

// --- In process -------------------------------------------------------------------------

// The program's state signed in with `token`, and its home screen shown.
struct Screen {
    QTemporaryDir dir;
    std::unique_ptr<AppState> app;
    std::unique_ptr<HomeScreen> home;

    Screen(const QString& api, const QByteArray& token) {
        auto secrets = std::make_shared<FakeSecretStore>();
        secrets->values.insert(QStringLiteral("plodwise_token"), QString::fromUtf8(token));
        LocalStore::configure(
            {{dir.filePath("preferences.json"), dir.filePath("Plodwise")}, secrets});
        QFile id(dir.filePath("Plodwise/device-id"));
        QDir().mkpath(dir.filePath("Plodwise"));
        id.open(QIODevice::WriteOnly);
        id.write(kDevice);
        id.close();
        AppState::Config config;
        config.settings.apiBaseUrl = QUrl(api);
        config.settings.desktopKey = QString::fromLatin1(kDesktopKey);
        app = std::make_unique<AppState>(config);
    }
    ~Screen() {
        home.reset();
        QEventLoop wait;
        QTimer::singleShot(500, &wait, &QEventLoop::quit);
        wait.exec();
    }

    // Shows the screen and returns once the list with `count` tasks has been painted.
    // With `settle`, also until the page has taken the list's height.
    void showList(qsizetype count, bool settle) {
        home = std::make_unique<HomeScreen>(*app);
        home->resize(1120, 786);
        home->show();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const QList<Task>* list = app->tasks().holder().peek().valueOrNull();
            if (list && list->size() == count && home->shownView() == "content")
                break;
        }
        home->repaint();
        while (settle && home->scrollArea()->verticalScrollBar()->maximum() == 0 &&
               t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    CheckBox* firstBox() const {
        SectionList* list = home->sections();
        TaskRow* best = nullptr;
        for (TaskRow* row : list->rows()) {
            if (!row->checkBoxes().isEmpty() && row->isVisible() && (!best || row->y() < best->y()))
                best = row;
        }
        return best ? best->checkBoxes().front() : nullptr;
    }
};

void click(QWidget* w, bool post) {
    const QPointF at = QRectF(w->rect()).center();
    const QPointF global = w->mapToGlobal(at);
    auto* press = new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier);
    auto* release = new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                    Qt::NoButton, Qt::NoModifier);
    if (post) {
        QCoreApplication::postEvent(w, press);
        QCoreApplication::postEvent(w, release);
    } else {
        QCoreApplication::sendEvent(w, press);
        QCoreApplication::sendEvent(w, release);
        delete press;
        delete release;
    }
}

// Until the box shows `ticked` (its widget may be recycled for the task's row; the task id
// is followed).
// CPU time of this thread, in milliseconds: what a frame costs, whatever else the machine runs.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

bool waitTicked(Screen& s, qint64 id, bool ticked, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < limitMs) {
        TaskRow* row = s.home->sections()->rowFor(id);
        if (row && !row->checkBoxes().isEmpty() && row->checkBoxes().front()->isTicked() == ticked)
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return false;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    if (v.empty())
        return -1;
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyDarkTheme(app);
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_list <plodwise> <minimal_widget> <plodwise-server>\n");
        return 2;
    }
    const QString program = argv[1];
    const QString minimal = argv[2];
    Bed bed(":98", argv[3], program);
    QNetworkAccessManager& http = bed.http;
    const QString& api = bed.api;
    const QProcessEnvironment& env = bed.env;
    const QByteArray token = bed.newGuest();
    addTasks(http, api, token, 0, 1000);
    bed.signInProgram(token);

    constexpr int kRuns = 5;
    std::printf("Out of process, under Xvfb, median of %d:\n", kRuns);
    std::vector<Run> minimalRuns;
    std::vector<Run> floor1k;
    std::vector<Run> runs1k;
    for (int i = 0; i < kRuns; ++i) {
        minimalRuns.push_back(measure(minimal, env, "first-frame", 0));
        floor1k.push_back(measure(minimal, env, "first-frame", 0, {"1000"}));
        runs1k.push_back(measure(program, env, "list-shown", 1000));
    }
    printRun("minimal Qt Widgets window", medianRun(minimalRuns));
    printRun("floor: window with 1,000 labels", medianRun(floor1k));
    printRun("Plodwise, 1,000 tasks", medianRun(runs1k));

    // In process: a click posted the moment the list first shows, until the check-off is in
    // the list and the window repainted.
    {
        Screen s(api, token);
        s.showList(1000, false);
        if (CheckBox* box = s.firstBox()) {
            bool changed = false;
            const QMetaObject::Connection watch = QObject::connect(
                &s.app->tasks().holder(), &HolderSignals::changed, [&changed] { changed = true; });
            QElapsedTimer t;
            t.start();
            const double c0 = threadCpuMs();
            click(box, true);
            while (!changed && t.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            s.home->repaint();
            const double cpu = threadCpuMs() - c0;
            QObject::disconnect(watch);
            std::printf("\nIn process, offscreen:\n  click posted as the 1,000-task list "
                        "shows, to the check-off painted: wall %.1f ms, CPU %.1f ms%s\n",
                        t.nsecsElapsed() / 1e6, cpu, changed ? "" : " (no answer)");
        }
    }

    addTasks(http, api, token, 1000, 4000);
    std::vector<Run> floor5k;
    std::vector<Run> runs5k;
    for (int i = 0; i < kRuns; ++i) {
        floor5k.push_back(measure(minimal, env, "first-frame", 0, {"5000"}));
        runs5k.push_back(measure(program, env, "list-shown", 5000));
    }
    std::printf("\n");
    printRun("floor: window with 5,000 labels", medianRun(floor5k));
    printRun("Plodwise, 5,000 tasks", medianRun(runs5k));

    std::printf("\nResident memory 3 s after the first frame, median of %d (lowest–highest):\n"
                "  %-13s %-25s %-25s %s\n",
                kRuns, "", "floor (labels)", "Plodwise", "ratio");
    printMemoryRow("1,000 tasks", floor1k, runs1k);
    printMemoryRow("5,000 tasks", floor5k, runs5k);

    // Idle: nothing animates and the one reminder is hours away, so nothing should wake it.
    constexpr int kIdleSeconds = 30;
    std::vector<Run> idle;
    for (int i = 0; i < 3; ++i)
        idle.push_back(measure(program, env, "list-shown", 5000, {}, kIdleSeconds));
    const Wakeups woke = medianRun(idle).idle;
    std::printf(
        "\nIdle for %d s with 5,000 tasks, median of 3: the event loop woke %lld times, all "
        "threads %lld (goal: 0)\n\n",
        kIdleSeconds, static_cast<long long>(woke.mainThread),
        static_cast<long long>(woke.allThreads));
    std::fflush(stdout);

    // Scrolling the whole 5,000-task list, one wheel step (120 px) per frame.
    {
        Screen s(api, token);
        s.showList(5000, true);
        QScrollBar* bar = s.home->scrollArea()->verticalScrollBar();
        std::vector<double> frames;
        std::vector<double> cpu;
        for (int v = 0; v <= bar->maximum(); v += 120) {
            QElapsedTimer t;
            t.start();
            const double c0 = threadCpuMs();
            bar->setValue(v);
            s.home->repaint();
            frames.push_back(t.nsecsElapsed() / 1e6);
            cpu.push_back(threadCpuMs() - c0);
        }
        std::printf("  scrolling 5,000 tasks top to bottom, whole window repainted per 120 px "
                    "(%zu frames):\n    wall p50 %.2f ms, p99 %.2f ms, max %.2f ms; CPU p50 "
                    "%.2f ms, p99 %.2f ms, max %.2f ms; %d row widgets made\n",
                    frames.size(), percentile(frames, 0.5), percentile(frames, 0.99),
                    percentile(frames, 1.0), percentile(cpu, 0.5), percentile(cpu, 0.99),
                    percentile(cpu, 1.0), s.home->sections()->rowWidgetCount());
    }

    // A check-off with 2,000 tasks: click to repainted frame.
    {
        const QByteArray second = bed.newGuest();
        addTasks(http, api, second, 0, 2000);
        Screen s(api, second);
        s.showList(2000, true);
        std::vector<double> samples;
        std::vector<double> cpu;
        for (int i = 0; i < 20; ++i) {
            CheckBox* box = s.firstBox();
            auto* row = qobject_cast<TaskRow*>(box->parentWidget());
            const qint64 taskId = row->taskId();
            const bool was = box->isTicked();
            QElapsedTimer t;
            t.start();
            const double c0 = threadCpuMs();
            click(box, false);
            waitTicked(s, taskId, !was, 5000);
            s.home->repaint();
            samples.push_back(t.nsecsElapsed() / 1e6);
            cpu.push_back(threadCpuMs() - c0);
            // The server's answer, before the next click.
            QEventLoop settle;
            QTimer::singleShot(150, &settle, &QEventLoop::quit);
            settle.exec();
        }
        std::printf("  check-off with 2,000 tasks, click to repainted frame (20): wall median "
                    "%.2f ms, max %.2f ms; CPU median %.2f ms, max %.2f ms\n",
                    percentile(samples, 0.5), percentile(samples, 1.0), percentile(cpu, 0.5),
                    percentile(cpu, 1.0));
    }

    return 0;
}
