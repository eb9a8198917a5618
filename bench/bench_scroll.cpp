// Scrolling and check-off as the X server sees them, against a throw-away plodwise-server.
//
// Under Xvfb, the program signed in to an account with 5,000 tasks and a bare QListView of
// 5,000 two-line items (scroll_floor, the window of the program's size), both open at once and
// raised in turn for blocks of 30 steps: wheel steps sent through XTest at a steady pace, each
// timed from the moment it was sent to the first XDamage event of the window under the
// pointer, and the area the window had damaged until the next step (the sum of the damage
// rectangles). Then, at 2,000 tasks, check-offs: a click on a row's first check box
// (alternately ticking and unticking it), timed to the first damage and to the first damage
// of the whole row.
//
//   bench_scroll <plodwise> <scroll_floor> <plodwise-server> [steps]
#include "launch_kit.h"

#include <QCoreApplication>
#include <QDate>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <poll.h>

using namespace bench;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The day's mix, tasks 0 … count - 1.
void addTasks(QNetworkAccessManager& http, const QString& api, const QByteArray& token, int count) {
    const QDate today = QDate::currentDate();
    for (int i = 0; i < count; ++i)
        request(http, "POST", QUrl(api + "/tasks"), token, dayMixTask(i, today));
}

// Starts `program` and returns once it printed a line starting with `mark`.
bool launch(QProcess& p, const QString& program, const QStringList& args,
            const QProcessEnvironment& env, const QByteArray& mark) {
    p.setProcessEnvironment(env);
    p.start(program, args);
    QByteArray out;
    while (p.waitForReadyRead(120000)) {
        out += p.readAll();
        const qsizetype at = out.indexOf(mark);
        if (at >= 0 && out.indexOf('\n', at) > at) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(QFileInfo(program).fileName()),
                         out.mid(at, out.indexOf('\n', at) - at).constData());
            return true;
        }
    }
    return false;
}

struct Sample {
    double ms = -1;     // to the first damage; -1: none within the pace
    double wideMs = -1; // to the first damage wider than a check box
    qint64 area = 0;
};

struct Figures {
    double p50 = 0, p99 = 0, max = 0;
    double meanArea = 0;
    int missed = 0;
};

Figures figuresOf(const std::vector<Sample>& samples) {
    std::vector<double> ms;
    Figures f;
    double area = 0;
    for (const Sample& s : samples) {
        if (s.ms < 0)
            ++f.missed;
        else
            ms.push_back(s.ms);
        area += double(s.area);
    }
    if (ms.empty())
        return f;
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double q) {
        return ms[std::min(ms.size() - 1, size_t(std::ceil(q * double(ms.size()))) - 1)];
    };
    f.p50 = at(0.50);
    f.p99 = at(0.99);
    f.max = ms.back();
    f.meanArea = area / double(samples.size());
    return f;
}

// The X side: the window under test, its damage, and XTest input.
class XSide {
public:
    explicit XSide(const QByteArray& display) {
        // A window can go between a query and the next request; that is no reason to stop.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        m_dpy = XOpenDisplay(display.constData());
        int error = 0;
        if (!m_dpy || !XDamageQueryExtension(m_dpy, &m_damageEvent, &error)) {
            std::fprintf(stderr, "no X display with the DAMAGE extension\n");
            std::exit(2);
        }
    }
    ~XSide() { XCloseDisplay(m_dpy); }

    // The largest viewable top-level window other than `other`; its damage is watched from
    // now on, and it becomes the window under test.
    bool watchTopWindow(Window other = 0) {
        Window root = DefaultRootWindow(m_dpy), parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(m_dpy, root, &root, &parent, &children, &count);
        qint64 best = 0;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (children[i] == other || !XGetWindowAttributes(m_dpy, children[i], &a) ||
                a.map_state != IsViewable)
                continue;
            if (qint64(a.width) * a.height > best) {
                best = qint64(a.width) * a.height;
                window = children[i];
                geometry = QRect(a.x, a.y, a.width, a.height);
            }
        }
        if (children)
            XFree(children);
        if (!best)
            return false;
        XDamageCreate(m_dpy, window, XDamageReportRawRectangles);
        XSync(m_dpy, False);
        return true;
    }

    // Makes `w` the window under test, on top of the others.
    void test(Window w, const QRect& g) {
        window = w;
        geometry = g;
        XRaiseWindow(m_dpy, w);
        XFlush(m_dpy);
    }

    void moveTo(QPoint p) {
        XTestFakeMotionEvent(m_dpy, -1, p.x(), p.y(), 0);
        XFlush(m_dpy);
    }
    void button(unsigned b) {
        XTestFakeButtonEvent(m_dpy, b, True, 0);
        XTestFakeButtonEvent(m_dpy, b, False, 0);
        XFlush(m_dpy);
    }

    // Damage until `until`: the time to the first (from `start`), the sum of the areas, and
    // every rectangle.
    Sample collect(Clock::time_point start, Clock::time_point until,
                   std::vector<QRect>* rects = nullptr) {
        Sample s;
        for (;;) {
            while (XPending(m_dpy)) {
                XEvent e;
                XNextEvent(m_dpy, &e);
                if (e.type != m_damageEvent + XDamageNotify)
                    continue;
                const auto* d = reinterpret_cast<XDamageNotifyEvent*>(&e);
                if (d->drawable != window)
                    continue;
                if (s.ms < 0)
                    s.ms = msSince(start);
                if (s.wideMs < 0 && d->area.width > 40)
                    s.wideMs = msSince(start);
                s.area += qint64(d->area.width) * d->area.height;
                if (rects)
                    rects->push_back(QRect(d->area.x, d->area.y, d->area.width, d->area.height));
            }
            const double left =
                std::chrono::duration<double, std::milli>(until - Clock::now()).count();
            if (left <= 0)
                return s;
            pollfd fd{ConnectionNumber(m_dpy), POLLIN, 0};
            poll(&fd, 1, std::max(1, int(left)));
        }
    }
    // Lets the window go quiet, dropping what it damages meanwhile.
    void settle(int ms) {
        const auto now = Clock::now();
        collect(now, now + std::chrono::milliseconds(ms));
    }

    XImage* grab() {
        return XGetImage(m_dpy, window, 0, 0, unsigned(geometry.width()),
                         unsigned(geometry.height()), AllPlanes, ZPixmap);
    }

    Window window = 0;
    QRect geometry;

private:
    Display* m_dpy = nullptr;
    int m_damageEvent = 0;
};

// Wheel steps down, one every `paceMs`, over the window's left margin (over the list's
// scroll area, clear of the rows, so no hover effect joins in).
std::vector<Sample> scrollSteps(XSide& x, int steps, int paceMs) {
    const QRect g = x.geometry;
    x.moveTo(QPoint(g.x() + 30, g.y() + g.height() * 3 / 5));
    x.settle(400);
    std::vector<Sample> out;
    auto next = Clock::now();
    for (int i = 0; i < steps; ++i) {
        next += std::chrono::milliseconds(paceMs);
        const auto start = Clock::now();
        x.button(5);
        out.push_back(x.collect(start, next));
    }
    return out;
}

// The first check box of a row with at least two: a box's left edge is a run of pixels in
// its border colour (0x475569, two pixels wide), and the next box's begins 26 px further on.
QRect findCheckBox(XSide& x) {
    constexpr unsigned long kBorder = 0x475569;
    constexpr int kPitch = 26; // box and gap
    constexpr int kRun = 10;
    const QRect g = x.geometry;
    XImage* image = x.grab();
    if (!image)
        return {};
    const auto border = [image](int px, int py) {
        return (XGetPixel(image, px, py) & 0xffffff) == kBorder;
    };
    const auto edgeAt = [&](int px, int py) {
        for (int i = 0; i < kRun; ++i) {
            if (!border(px, py + i) || !border(px + 1, py + i))
                return false;
        }
        return true;
    };
    QRect found;
    for (int py = g.height() / 4; py + kRun < g.height() && found.isEmpty(); py += 2) {
        for (int px = 1; px + kPitch + 2 < g.width() / 2; ++px) {
            if (!border(px - 1, py) && edgeAt(px, py) && edgeAt(px + kPitch, py)) {
                found = QRect(g.x() + px, g.y() + py - 6, 22, 22);
                break;
            }
        }
    }
    XDestroyImage(image);
    if (found.isValid()) {
        x.moveTo(found.center());
        x.settle(400);
    }
    return found;
}

void printRow(const char* what, const Figures& f) {
    std::printf("  %-30s %8.2f %8.2f %8.2f %12.0f %7d\n", what, f.p50, f.p99, f.max, f.meanArea,
                f.missed);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_scroll <plodwise> <scroll_floor> <plodwise-server> "
                             "[steps]\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    const QString floor = QString::fromLocal8Bit(argv[2]);
    const int steps = argc > 4 ? std::atoi(argv[4]) : 300;
    constexpr int kPace = 60;
    constexpr int kCheckOffs = 100;
    const QByteArray display = ":96";
    Bed bed(QString::fromLatin1(display), QString::fromLocal8Bit(argv[3]), program);
    XSide x(display);

    std::fprintf(stderr, "adding 5,000 tasks\n");
    const QByteArray big = bed.newGuest();
    addTasks(bed.http, bed.api, big, 5000);
    bed.signInProgram(big);
    // Both windows at once, in alternating blocks of steps, so that what else the machine does
    // weighs on both alike.
    std::vector<Sample> mine;
    std::vector<Sample> floorSamples;
    QRect programWindow;
    {
        QProcess p;
        if (!launch(p, program, {}, bed.env, "list-shown content 5000") || !x.watchTopWindow()) {
            std::fprintf(stderr, "the program did not show its list of 5,000 tasks\n");
            return 1;
        }
        programWindow = x.geometry;
        const Window programId = x.window;
        QProcess f;
        if (!launch(
                f, floor,
                {QString::number(programWindow.width()), QString::number(programWindow.height())},
                bed.env, "first-frame") ||
            !x.watchTopWindow(programId)) {
            std::fprintf(stderr, "the floor window did not show\n");
            return 1;
        }
        const Window floorId = x.window;
        const QRect floorWindow = x.geometry;
        constexpr int kBlock = 30;
        for (int done = 0; done < steps; done += kBlock) {
            const int n = std::min(kBlock, steps - done);
            x.test(programId, programWindow);
            for (const Sample& s : scrollSteps(x, n, kPace))
                mine.push_back(s);
            x.test(floorId, floorWindow);
            for (const Sample& s : scrollSteps(x, n, kPace))
                floorSamples.push_back(s);
        }
        f.kill();
        f.waitForFinished();
        p.kill();
        p.waitForFinished();
    }

    std::fprintf(stderr, "adding 2,000 tasks\n");
    const QByteArray mid = bed.newGuest();
    addTasks(bed.http, bed.api, mid, 2000);
    bed.signInProgram(mid);
    std::vector<Sample> checks;
    {
        QProcess p;
        if (!launch(p, program, {}, bed.env, "list-shown content 2000") || !x.watchTopWindow()) {
            std::fprintf(stderr, "the program did not show its list of 2,000 tasks\n");
            return 1;
        }
        x.settle(1500);
        scrollSteps(x, 6, 150); // past the hero card, rows fill the window
        x.settle(800);
        const QRect box = findCheckBox(x);
        std::fprintf(stderr, "check box at %d,%d\n", box.x(), box.y());
        if (box.isEmpty()) {
            std::fprintf(stderr, "no row with two check boxes found\n");
        } else {
            for (int i = 0; i < kCheckOffs; ++i) {
                const auto start = Clock::now();
                x.button(1);
                checks.push_back(x.collect(start, start + std::chrono::milliseconds(400)));
            }
        }
        p.kill();
        p.waitForFinished();
    }

    const Figures a = figuresOf(mine);
    const Figures b = figuresOf(floorSamples);
    const Figures c = figuresOf(checks);
    std::vector<Sample> rowShown;
    for (Sample s : checks) {
        s.ms = s.wideMs;
        rowShown.push_back(s);
    }
    const Figures d = figuresOf(rowShown);
    std::printf("Wheel step to first damage, %d steps every %d ms, window %dx%d\n", steps, kPace,
                programWindow.width(), programWindow.height());
    std::printf("  %-30s %8s %8s %8s %12s %7s\n", "", "p50 ms", "p99 ms", "max ms", "px/step",
                "missed");
    printRow("Plodwise, 5,000 tasks", a);
    printRow("QListView floor, 5,000 items", b);
    std::printf("  %-30s %8.2f %8.2f %8.2f %12.2f\n", "ratio", a.p50 / b.p50, a.p99 / b.p99,
                a.max / b.max, a.meanArea / b.meanArea);
    std::printf("Check-off at 2,000 tasks, click to first damage (%d, alternating)\n",
                int(checks.size()));
    printRow("first damage (the press)", c);
    printRow("first damage of the whole row", d);
    std::printf("Goals: step p99 < 16 ms and <= 1.5 x the floor's; check-off p99 < 16 ms\n");
    return 0;
}
