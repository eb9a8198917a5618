#include "await.h"
#include "state/holder.h"

#include <QCoro/QCoroSignal>

#include <QTest>

using namespace plodwise;

namespace {

// Builds that finish when the test says so, and count how often they ran.
class Source : public QObject {
    Q_OBJECT

public:
    int builds = 0;
    bool fail = false;

    QCoro::Task<int> build() {
        const int number = ++builds;
        co_await qCoro(this, &Source::release);
        if (fail)
            throw std::runtime_error("build failed");
        co_return number * 10;
    }

    // Starts the builds asked for (they start from the event loop), then lets every waiting
    // build go on.
    void finish() {
        settle();
        emit release();
        settle();
    }

    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

signals:
    void release();
};

// A holder that adds one to another holder's value, watching it.
class Derived {
public:
    explicit Derived(Holder<int>& base)
        : base(base)
        , holder([this] { return build(); }) {}
    Holder<int>& base;
    Holder<int> holder;
    int builds = 0;

    QCoro::Task<int> build() {
        ++builds;
        const int v = co_await holder.watch(base);
        co_return v + 1;
    }
};

} // namespace

class HolderTest : public QObject {
    Q_OBJECT

private slots:
    void computedOnFirstUseAndKept() {
        Source source;
        Holder<int> holder([&source] { return source.build(); });
        QCOMPARE(source.builds, 0); // nothing before the first read
        QVERIFY(holder.value().isLoading());
        QVERIFY(holder.value().isLoading());
        source.finish();
        QCOMPARE(holder.value().valueOrNull() ? *holder.value().valueOrNull() : -1, 10);
        QCOMPARE(testing::await(holder.future()), 10);
        QCOMPARE(source.builds, 1);
    }

    void concurrentReadersShareOneBuild() {
        Source source;
        Holder<int> holder([&source] { return source.build(); });
        auto a = holder.future();
        auto b = holder.future();
        auto c = holder.future();
        source.finish();
        QCOMPARE(testing::await(std::move(a)), 10);
        QCOMPARE(testing::await(std::move(b)), 10);
        QCOMPARE(testing::await(std::move(c)), 10);
        QCOMPARE(source.builds, 1);
    }

    void overtakenBuildNeverPublishes() {
        Source source;
        Holder<int> holder([&source] { return source.build(); });
        auto reader = holder.future();
        Source::settle();
        QCOMPARE(source.builds, 1); // build 1 runs
        holder.invalidate();
        QVERIFY(holder.value().isLoading()); // starts build 2
        int published = 0;
        QObject::connect(&holder, &HolderSignals::changed, [&] {
            if (holder.peek().hasData())
                published = *holder.peek().valueOrNull();
        });
        source.finish(); // both builds finish; only the second one counts
        QCOMPARE(published, 20);
        QCOMPARE(testing::await(std::move(reader)), 20);
        QCOMPARE(source.builds, 2);
    }

    // Invalidations in a row (an account change invalidates several holders) start one build,
    // however often the value is read in between.
    void buildStartsOnceAfterInvalidationsInARow() {
        Source source;
        Holder<int> holder([&source] { return source.build(); });
        auto reader = holder.future();
        holder.invalidate();
        QVERIFY(holder.value().isLoading());
        holder.invalidate();
        QVERIFY(holder.value().isLoading());
        QVERIFY(holder.isBusy());
        source.finish();
        QCOMPARE(testing::await(std::move(reader)), 10);
        QCOMPARE(source.builds, 1);
        QVERIFY(!holder.isBusy());
    }

    void errorIsKeptUntilInvalidated() {
        Source source;
        source.fail = true;
        Holder<int> holder([&source] { return source.build(); });
        holder.value();
        source.finish();
        QVERIFY(holder.value().hasError());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, testing::await(holder.future()));
        QCOMPARE(source.builds, 1);

        source.fail = false;
        holder.invalidate();
        auto reader = holder.future();
        source.finish();
        QCOMPARE(testing::await(std::move(reader)), 20);
    }

    void reloadKeepsThePreviousValue() {
        Source source;
        Holder<int> holder([&source] { return source.build(); });
        holder.value();
        source.finish();
        holder.invalidate();
        QVERIFY(holder.value().isLoading());
        QCOMPARE(*holder.value().valueOrNull(), 10);
        source.fail = true;
        source.finish();
        QVERIFY(holder.value().hasError());
        QCOMPARE(*holder.value().valueOrNull(), 10);
    }

    void watchersRebuildWhenTheirSourceIsInvalidated() {
        Source source;
        Holder<int> base([&source] { return source.build(); });
        Derived derived(base);
        auto first = derived.holder.future();
        source.finish();
        QCOMPARE(testing::await(std::move(first)), 11);
        QCOMPARE(derived.builds, 1); // the source finishing its build is no reason to rebuild

        base.invalidate();
        QVERIFY(derived.holder.peek().isLoading());
        // Rebuilding for new inputs, also after a direct invalidation on top.
        QVERIFY(derived.holder.peek().isLoadingForNewInputs());
        derived.holder.invalidate();
        QVERIFY(derived.holder.peek().isLoadingForNewInputs());
        QVERIFY(!base.peek().isLoadingForNewInputs()); // invalidated directly
        auto second = derived.holder.future();
        source.finish();
        QCOMPARE(testing::await(std::move(second)), 21);
        QCOMPARE(derived.builds, 2);
    }

    // A value set by a controller before the asked-for build could start makes that build
    // unnecessary.
    void valueSetBeforeTheBuildStartsIsKept() {
        Source source;
        Holder<int> holder([&source] { return source.build(); });
        QVERIFY(holder.value().isLoading());
        holder.setData(5);
        source.finish();
        QCOMPARE(source.builds, 0);
        QCOMPARE(*holder.value().valueOrNull(), 5);
        QVERIFY(!holder.isBusy());
    }

    void controllersReplaceTheValue() {
        Source source;
        Holder<int> holder([&source] { return source.build(); });
        int changes = 0;
        QObject::connect(&holder, &HolderSignals::changed, [&] { ++changes; });
        holder.setData(5);
        QCOMPARE(*holder.value().valueOrNull(), 5);
        QCOMPARE(source.builds, 0); // a value set by a controller counts as built
        QCOMPARE(changes, 1);
    }
};

QTEST_GUILESS_MAIN(HolderTest)
#include "tst_holder.moc"
