// A stand-in test for the skip rule's own test (test_run_test.py): what it does is chosen by
// PLODWISE_PROBE, so that one program shows each kind of run.
#include <QTest>

class SkipProbe : public QObject {
    Q_OBJECT

    static QByteArray mode() { return qgetenv("PLODWISE_PROBE"); }

private slots:
    void initTestCase() {
        if (mode() == "skip-all")
            QSKIP("the probe skips its whole run");
    }

    void passes() {}

    void skipsInsideAFunction() {
        if (mode() == "skip-one")
            QSKIP("the probe skips one function");
    }

    void fails() {
        if (mode() == "fail")
            QFAIL("the probe fails");
    }
};

QTEST_GUILESS_MAIN(SkipProbe)
#include "skip_probe.moc"
