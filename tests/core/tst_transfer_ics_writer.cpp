// Writes the sample tasks as a calendar file, for the test that reads it with another parser.
#include "transfer/ical_tasks.h"
#include "tst_transfer_support.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        fprintf(stderr, "usage: %s <output.ics>\n", argv[0]);
        return 2;
    }
    const plodwise::ManualClock clock = transfertest::mondayNine();
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(plodwise::transfer::writeIcs(transfertest::sampleTasks(), clock));
    return out.error() == QFile::NoError ? 0 : 1;
}
