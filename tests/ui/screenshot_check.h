#pragma once

// Screenshot checks: a rendering is compared with its reference picture in tests/ui/reference,
// and the animation clock keeps what moves at a known point, so a picture repeats exactly.
//
//   CHECK_SCREENSHOT(window, "list_en");
//
// On a mismatch the test fails and the rendering and a difference picture go to
// <build>/screenshot-diffs. PLODWISE_ACCEPT_SCREENSHOTS=1 (scripts/accept-screenshots)
// writes the references instead, where they are missing or changed beyond the tolerance.

#include "i18n/i18n.h"
#include "theme/app_theme.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QStyleHints>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#ifndef PLODWISE_SCREENSHOT_REFERENCE_DIR
#error "tests/ui/CMakeLists.txt gives screenshot tests PLODWISE_SCREENSHOT_REFERENCE_DIR"
#endif
#ifndef PLODWISE_SCREENSHOT_DIFF_DIR
#error "tests/ui/CMakeLists.txt gives screenshot tests PLODWISE_SCREENSHOT_DIFF_DIR"
#endif

namespace screenshot {

// The tolerance, in one place. With fonts, hinting and scale pinned (tests/ui/CMakeLists.txt)
// the same build renders the same bytes; what is left is antialiasing that another FreeType
// or pixman may shade a few levels differently along text and curves. A pixel counts as
// changed when one of its channels moves by more than this, out of 255:
inline constexpr int kChannelTolerance = 24;
// and a picture counts as changed when more than this share of its pixels changed: 0.5 % is
// about 4,600 pixels of the 1120 x 820 window, less than one short word or a border moved by
// one pixel along a card, so a changed colour, margin or text still fails.
inline constexpr double kMaxChangedShare = 0.005;

struct Comparison {
    qint64 pixels = 0;  // of the larger of the two pictures
    qint64 changed = 0; // beyond kChannelTolerance, or outside the other picture
    int worst = 0;      // the largest channel difference, 0 … 255
    bool sameSize = true;
    QImage difference; // the reference dimmed, changed pixels in magenta

    double share() const { return pixels ? double(changed) / double(pixels) : 0.0; }
    bool passes() const { return sameSize && share() <= kMaxChangedShare; }
};

inline Comparison compare(const QImage& actualImage, const QImage& referenceImage) {
    const QImage actual = actualImage.convertToFormat(QImage::Format_ARGB32);
    const QImage reference = referenceImage.convertToFormat(QImage::Format_ARGB32);
    const int width = std::max(actual.width(), reference.width());
    const int height = std::max(actual.height(), reference.height());
    Comparison c;
    c.pixels = qint64(width) * height;
    c.sameSize = actual.size() == reference.size();
    c.difference = QImage(width, height, QImage::Format_ARGB32);
    const QRgb marked = qRgb(255, 0, 255);
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(c.difference.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const bool inActual = x < actual.width() && y < actual.height();
            const bool inReference = x < reference.width() && y < reference.height();
            if (!inActual || !inReference) {
                ++c.changed;
                c.worst = 255;
                out[x] = marked;
                continue;
            }
            const QRgb a = actual.pixel(x, y);
            const QRgb r = reference.pixel(x, y);
            const int d =
                std::max({std::abs(qRed(a) - qRed(r)), std::abs(qGreen(a) - qGreen(r)),
                          std::abs(qBlue(a) - qBlue(r)), std::abs(qAlpha(a) - qAlpha(r))});
            c.worst = std::max(c.worst, d);
            if (d > kChannelTolerance) {
                ++c.changed;
                out[x] = marked;
            } else {
                const int grey = qGray(r) / 3;
                out[x] = qRgb(grey, grey, grey);
            }
        }
    }
    return c;
}

// PLODWISE_ACCEPT_SCREENSHOTS=1: write the references instead of comparing.
inline bool accepting() {
    return qEnvironmentVariable("PLODWISE_ACCEPT_SCREENSHOTS") == QLatin1String("1");
}

// CI is set to anything but "", 0, false, no or off.
inline bool underCi() {
    static const QStringList no{"", "0", "false", "no", "off"};
    return !no.contains(qEnvironmentVariable("CI").trimmed().toLower());
}

inline QString referencePath(const QString& name) {
    return QStringLiteral(PLODWISE_SCREENSHOT_REFERENCE_DIR "/%1.png").arg(name);
}

inline QString diffFolder() {
    return QStringLiteral(PLODWISE_SCREENSHOT_DIFF_DIR);
}

// Compares `actual` with the reference `name`; an empty result means it matches (or was
// accepted), otherwise the failure's text, with where the pictures went.
inline QString check(const QImage& actual, const QString& name) {
    const QString reference = referencePath(name);
    const QDir diffs(diffFolder());
    diffs.mkpath(QStringLiteral("."));
    const QString actualPath = diffs.filePath(name + QStringLiteral(".actual.png"));
    const QString differencePath = diffs.filePath(name + QStringLiteral(".diff.png"));
    // Only the failures of this run stay in the folder.
    QFile::remove(actualPath);
    QFile::remove(differencePath);
    const QString howToAccept = QStringLiteral(
        "to accept the rendering as the reference: scripts/accept-screenshots (or run the test "
        "with PLODWISE_ACCEPT_SCREENSHOTS=1)");

    if (accepting() && underCi())
        return QStringLiteral("PLODWISE_ACCEPT_SCREENSHOTS is refused under CI: CI compares");
    const auto accept = [&](const char* what) {
        QDir().mkpath(QFileInfo(reference).path());
        if (!actual.save(reference, "PNG"))
            return QStringLiteral("cannot write the reference %1").arg(reference);
        qInfo("screenshot %s: %s %s", qPrintable(name), what, qPrintable(reference));
        return QString();
    };

    QImage expected;
    if (!QFileInfo::exists(reference) || !expected.load(reference)) {
        if (accepting())
            return accept("wrote the new reference");
        actual.save(actualPath, "PNG");
        return QStringLiteral("screenshot %1: no reference picture %2\n  actual: %3\n  %4")
            .arg(name, reference, actualPath, howToAccept);
    }
    Comparison c = compare(actual, expected);
    if (c.passes())
        return {};
    if (accepting())
        return accept("updated the reference");
    actual.save(actualPath, "PNG");
    c.difference.save(differencePath, "PNG");
    const QString size = c.sameSize ? QString()
                                    : QStringLiteral(" (size %1 x %2, the reference is %3 x %4)")
                                          .arg(actual.width())
                                          .arg(actual.height())
                                          .arg(expected.width())
                                          .arg(expected.height());
    return QStringLiteral(
               "screenshot %1 differs from %2%3: %4 % of the pixels changed by more than %5 of "
               "255 (at most %6 % may), the worst by %7\n  actual: %8\n  difference: %9\n  %10")
        .arg(name, reference, size)
        .arg(c.share() * 100, 0, 'f', 2)
        .arg(kChannelTolerance)
        .arg(kMaxChangedShare * 100, 0, 'f', 1)
        .arg(c.worst)
        .arg(actualPath, differencePath, howToAccept);
}

inline QString check(QWidget* widget, const QString& name) {
    QCoreApplication::processEvents();
    return check(widget->grab().toImage(), name);
}

// While one lives, Qt's animations of this thread move only when the test advances it, 16 ms
// a frame, so every picture catches each animation at the same point whatever the machine's
// speed; and text cursors stay lit instead of blinking on the wall clock. Waits for an
// animation to end become advance(); waits for the network stay as they are, and do not move
// this clock.
class AnimationClock final : public QAnimationDriver {
public:
    AnimationClock()
        : m_flashTime(QGuiApplication::styleHints()->cursorFlashTime()) {
        QGuiApplication::styleHints()->setCursorFlashTime(0);
        install();
    }
    ~AnimationClock() override {
        uninstall();
        QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
    }

    // Runs `ms` of animation time, frame by frame, and what the frames set off.
    void advance(int ms) {
        for (int passed = 0; passed < ms; passed += kFrameMs) {
            QCoreApplication::processEvents(); // animations started meanwhile join here
            m_now += kFrameMs;
            advanceAnimation();
        }
        QCoreApplication::processEvents();
    }
    // Long enough for every hover, fade and slide to end.
    void settle() { advance(1000); }

    qint64 elapsed() const override { return m_now - m_startedAt; }
    void advance() override {} // frames come only from advance(ms)

protected:
    void start() override {
        m_startedAt = m_now;
        QAnimationDriver::start();
    }

private:
    static constexpr int kFrameMs = 16;
    int m_flashTime;
    qint64 m_now = 0;
    qint64 m_startedAt = 0;
};

// The rows of a picture taken in each language of `codes`, in a column "code".
inline void languageRows(std::initializer_list<const char*> codes = {"en", "ja"}) {
    QTest::addColumn<QString>("code");
    for (const char* code : codes)
        QTest::newRow(code) << QString::fromLatin1(code);
}

// English and its font again, after a test that switched the language.
inline void backToEnglish() {
    plodwise::I18n::load(QStringLiteral("en"));
    plodwise::applyLanguageFont();
}

} // namespace screenshot

// Compares the widget's rendering now with the reference `name`: settle what moves first.
#define CHECK_SCREENSHOT(widget, name)                                                             \
    do {                                                                                           \
        const QString screenshotFailure = screenshot::check((widget), (name));                     \
        if (!screenshotFailure.isEmpty())                                                          \
            QFAIL(qPrintable(screenshotFailure));                                                  \
    } while (false)
