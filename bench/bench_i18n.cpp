// Language tables load at start and on every language change; t() runs for every text drawn.
#include "i18n/i18n.h"
#include "median.h"

#include <cstdio>

using namespace plodwise;

// Each of the 51 samples loads every supported table in turn, and the median sample time in
// microseconds is printed.
int main() {
    const double loadAll = medianMicros(51, [] {
        for (const QString& code : I18n::supportedCodes())
            I18n::load(code);
    });
    std::printf("load all six tables: median %.1f us\n", loadAll);

    // English is loaded last on purpose, so the lookups below always run against one known table.
    I18n::load(QStringLiteral("en"));
    qsizetype sink = 0;
    const QString plain = QStringLiteral("sections.todoTitle");
    // Each sample makes 1,000 calls, so the median in microseconds per sample reads as nanoseconds
    // per call: 8.0 us per batch is 8.0 ns per t().
    const double lookup = medianMicros(1001, [&] {
        for (int i = 0; i < 1000; ++i)
            sink += I18n::t(plain).size();
    });
    const QString filled = QStringLiteral("hero.progressCount");
    const QVariantHash params{{QStringLiteral("done"), 2}, {QStringLiteral("total"), 5}};
    const double withParams = medianMicros(1001, [&] {
        for (int i = 0; i < 1000; ++i)
            sink += I18n::t(filled, params).size();
    });
    std::printf("t() lookup: median %.1f ns; with two placeholders: %.1f ns (%lld)\n", lookup,
                withParams, static_cast<long long>(sink % 10));
    return 0;
}
