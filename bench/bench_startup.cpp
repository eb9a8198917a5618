// Start-up figures of the program under Xvfb: time from launch until the list of 200 tasks
// has been painted (median of 10), and resident memory 3 s after that frame with the list loaded.
// A minimal Qt Widgets window is measured in the same run, to its first painted frame.
//
//   bench_startup <plodwise> <minimal_widget> <plodwise-server>
#include "launch_kit.h"

using namespace bench;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: bench_startup <plodwise> <minimal_widget> <plodwise-server>\n");
        return 2;
    }
    const QString program = argv[1];
    const QString minimal = argv[2];
    Bed bed(":97", argv[3], program);

    // A guest account with 200 tasks, signed in on this machine.
    const QByteArray token = bed.newGuest();
    for (int i = 0; i < 200; ++i)
        request(bed.http, "POST", QUrl(bed.api + "/tasks"), token,
                {{"text", QStringLiteral("Task number %1").arg(i)}, {"targetCount", 1 + i % 3}});
    bed.signInProgram(token);

    std::vector<qint64> ours;
    std::vector<qint64> theirs;
    for (int i = 0; i < 10; ++i) {
        ours.push_back(measure(program, bed.env, "list-shown", 200).shownMs);
        theirs.push_back(measure(minimal, bed.env, "first-frame", 0).shownMs);
    }
    std::printf("start to the painted list of 200 tasks, median of 10: Plodwise %lld ms; "
                "minimal Qt Widgets window to its first frame %lld ms\n",
                static_cast<long long>(medianOf(ours)), static_cast<long long>(medianOf(theirs)));
    std::printf("resident memory 3 s after the first frame (200 tasks): Plodwise %.1f MiB, minimal "
                "%.1f MiB\n",
                measure(program, bed.env, "list-shown", 200).rssMiB,
                measure(minimal, bed.env, "first-frame", 0).rssMiB);
    return 0;
}
