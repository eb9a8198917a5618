#include "i18n/i18n.h"
#include "theme/app_theme.h"
#include "theme/gradient_text.h"
#include "theme/icons.h"
#include "theme/palette.h"
#include "theme/stroke_icon.h"
#include "theme/tier_style.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

using namespace plodwise;

namespace {

// Every pixel that the icon covers must be `colour` at that coverage; every other pixel
// must stay fully transparent. Returns the number of covered pixels.
int checkRecoloured(const QImage& image, const QColor& colour, const QRect& mustBeEmpty) {
    const QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int covered = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = img.pixel(x, y);
            const int a = qAlpha(px);
            if (a == 0)
                continue;
            ++covered;
            if (mustBeEmpty.contains(x, y)) {
                qWarning("pixel painted at %d,%d", x, y);
                return -1;
            }
            // Premultiplied channels are the colour scaled by the coverage.
            const auto expect = [a](int c) {
                return (c * a + 127) / 255;
            };
            if (qAbs(qRed(px) - expect(colour.red())) > 1 ||
                qAbs(qGreen(px) - expect(colour.green())) > 1 ||
                qAbs(qBlue(px) - expect(colour.blue())) > 1) {
                qWarning("pixel %d,%d is %08x", x, y, px);
                return -1;
            }
        }
    }
    return covered;
}

} // namespace

class TstTheme : public QObject {
    Q_OBJECT
private slots:
    void tierColours_data();
    void tierColours();
    void strideAndDoneShareTheBaseOnly();
    void strokeIconRecoloursFixedColours_data();
    void strokeIconRecoloursFixedColours();
    void strokeIconHonoursDevicePixelRatio();
    void strokeIconCacheKeepsColoursApart();
    void everyIconDrawsInsideItsBox();
    void gradientSpansTheTextNotTheBox();
    void darkThemeReachesStockControls();
    void hanCharactersTakeTheLanguagesForms_data();
    void hanCharactersTakeTheLanguagesForms();
};

void TstTheme::tierColours_data() {
    QTest::addColumn<QString>("tier");
    QTest::addColumn<QRgb>("background");
    QTest::addColumn<QRgb>("border");
    QTest::addColumn<QRgb>("foreground");
    // Alphas are the opacities of the table rounded to the nearest of 255 steps.
    QTest::newRow("go") << "go" << 0x1A60A5FAu << 0x4060A5FAu << 0xFF93C5FDu;
    QTest::newRow("first") << "first" << 0x1F22D3EEu << 0x5222D3EEu << 0xFF67E8F9u;
    QTest::newRow("build") << "build" << 0x1A2DD4BFu << 0x472DD4BFu << 0xFF5EEAD4u;
    QTest::newRow("stride") << "stride" << 0x1A4ADE80u << 0x4D4ADE80u << 0xFF86EFACu;
    QTest::newRow("half") << "half" << 0x1FA78BFAu << 0x52A78BFAu << 0xFFC4B5FDu;
    QTest::newRow("close") << "close" << 0x24FB923Cu << 0x61FB923Cu << 0xFFFDBA74u;
    QTest::newRow("done") << "done" << 0x294ADE80u << 0x594ADE80u << 0xFF4ADE80u;
    QTest::newRow("start is grey") << "start" << 0x0F94A3B8u << 0x2694A3B8u << 0xFF94A3B8u;
    QTest::newRow("empty is grey") << "" << 0x0F94A3B8u << 0x2694A3B8u << 0xFF94A3B8u;
    QTest::newRow("unknown is grey") << "legendary" << 0x0F94A3B8u << 0x2694A3B8u << 0xFF94A3B8u;
    QTest::newRow("names are exact") << "Done" << 0x0F94A3B8u << 0x2694A3B8u << 0xFF94A3B8u;
}

void TstTheme::tierColours() {
    QFETCH(QString, tier);
    QFETCH(QRgb, background);
    QFETCH(QRgb, border);
    QFETCH(QRgb, foreground);
    const TierStyle style = tierStyle(tier);
    QCOMPARE(QString::number(style.background.rgba(), 16), QString::number(background, 16));
    QCOMPARE(QString::number(style.border.rgba(), 16), QString::number(border, 16));
    QCOMPARE(QString::number(style.foreground.rgba(), 16), QString::number(foreground, 16));
}

void TstTheme::strideAndDoneShareTheBaseOnly() {
    const TierStyle stride = tierStyle(u"stride");
    const TierStyle done = tierStyle(u"done");
    QCOMPARE(stride.background.rgb(), done.background.rgb());
    QCOMPARE(stride.border.rgb(), done.border.rgb());
    QVERIFY(stride.background.alpha() < done.background.alpha());
    QVERIFY(stride.border.alpha() < done.border.alpha());
    QVERIFY(stride.foreground != done.foreground);
}

void TstTheme::strokeIconRecoloursFixedColours_data() {
    QTest::addColumn<QByteArray>("markup");
    QTest::addColumn<QColor>("colour");
    // Each draws only inside x ≥ 4 (in a 24 box), so the left strip must stay empty.
    QTest::newRow("fixed stroke")
        << QByteArray(
               R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none"
               stroke="#ff0000" stroke-width="2"><path d="M6 6h12v12H6z"/></svg>)svg")
        << QColor(0x12, 0xAB, 0x34);
    QTest::newRow("fixed fill and stroke")
        << QByteArray(
               R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">
               <circle cx="14" cy="12" r="7" fill="#0000ff" stroke="#00ff00" stroke-width="3"/>
           </svg>)svg")
        << QColor(0xFB, 0xBF, 0x24);
    QTest::newRow("gradient and opacity")
        << QByteArray(
               R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">
               <defs><linearGradient id="g"><stop offset="0" stop-color="#f0f"/>
               <stop offset="1" stop-color="#0ff"/></linearGradient></defs>
               <rect x="6" y="4" width="14" height="16" fill="url(#g)" opacity="0.6"/>
           </svg>)svg")
        << QColor(0xE2, 0xE8, 0xF0);
    QTest::newRow("a real icon") << QByteArray(icons::bellRinging) << QColor(0x3B, 0x82, 0xF6);
}

void TstTheme::strokeIconRecoloursFixedColours() {
    QFETCH(QByteArray, markup);
    QFETCH(QColor, colour);
    const bool isIcon = markup.startsWith(icons::bellRinging);
    const QImage image = StrokeIcon::render(markup, 48, colour);
    QCOMPARE(image.size(), QSize(48, 48));
    // The real icon uses the whole box; the fixtures leave a strip on the left.
    const QRect empty = isIcon ? QRect() : QRect(0, 0, 7, 48);
    const int covered = checkRecoloured(image, colour, empty);
    QVERIFY2(covered > 100, qPrintable(QString::number(covered)));
}

void TstTheme::strokeIconHonoursDevicePixelRatio() {
    const QPixmap pm = StrokeIcon(icons::check, 20, Qt::white).pixmap(2.0);
    QCOMPARE(pm.size(), QSize(40, 40));
    QCOMPARE(pm.devicePixelRatio(), 2.0);
    QCOMPARE(pm.deviceIndependentSize(), QSizeF(20, 20));
}

void TstTheme::strokeIconCacheKeepsColoursApart() {
    // Same markup and size in two colours: the cache must not hand back the first one.
    const QImage green = StrokeIcon::cachedPixmap(icons::check, 24, QColor(0x22C55E)).toImage();
    const QImage red = StrokeIcon::cachedPixmap(icons::check, 24, QColor(0xF87171)).toImage();
    QVERIFY(checkRecoloured(green, QColor(0x22C55E), {}) > 0);
    QVERIFY(checkRecoloured(red, QColor(0xF87171), {}) > 0);
    // And a different markup of the same size is not mistaken for the first.
    const QImage dash = StrokeIcon::cachedPixmap(icons::moveUp, 24, QColor(0x22C55E)).toImage();
    QVERIFY(dash != green);
}

void TstTheme::everyIconDrawsInsideItsBox() {
    for (const auto& icon : icons::allIcons) {
        const QImage image = icon.recoloured
                                 ? StrokeIcon::render(icon.markup, 24, Qt::white)
                                 : StrokeIcon::originalPixmap(icon.markup, 24).toImage();
        int covered = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                covered += qAlpha(image.pixel(x, y)) > 0;
        // Broken markup renders nothing; a line icon covers a fair share but not the box.
        QVERIFY2(covered > 30, icon.role);
        if (icon.recoloured)
            QVERIFY2(covered < 24 * 24 * 0.8, icon.role);
    }
}

void TstTheme::gradientSpansTheTextNotTheBox() {
    // Left-aligned text in a box far wider than the text: the gradient must end where the
    // text ends, so its last letters are close to the end colour.
    QImage image(600, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QFont font = theme::uiFont(23, QFont::Bold);
    const QRectF textBox = paintGradientText(p, QRectF(0, 0, 600, 40), Qt::AlignLeft | Qt::AlignTop,
                                             QStringLiteral("MMMMMMMM"), font,
                                             {{0.0, QColor(255, 0, 0)}, {1.0, QColor(0, 0, 255)}});
    p.end();
    QVERIFY(textBox.width() < 300);
    const auto solidPixelNear = [&](int fromX, int step) {
        for (int x = fromX; x >= 0 && x < image.width(); x += step)
            for (int y = 0; y < image.height(); ++y)
                if (qAlpha(image.pixel(x, y)) == 255)
                    return QColor(image.pixel(x, y));
        return QColor();
    };
    const QColor first = solidPixelNear(0, 1);
    const QColor last = solidPixelNear(image.width() - 1, -1);
    QVERIFY(first.isValid() && last.isValid());
    QVERIFY2(first.red() > 200 && first.blue() < 80, qPrintable(first.name()));
    QVERIFY2(last.blue() > 200 && last.red() < 80, qPrintable(last.name()));
}

void TstTheme::darkThemeReachesStockControls() {
    applyDarkTheme(*qApp);
    QCOMPARE(QApplication::palette().color(QPalette::Window), theme::pageBackground);
    QCOMPARE(QApplication::palette().color(QPalette::Text), theme::textPrimary);
    QVERIFY(QApplication::font().families().startsWith(QStringLiteral("Segoe UI")));
    // The designed face resolves to an installed one.
    QVERIFY(!QFont::substitutes(QStringLiteral("Segoe UI")).isEmpty());

    // No sheet for the whole application (it costs rules for every widget); a scroll bar is
    // given the program's look on its own.
    QVERIFY(qApp->styleSheet().isEmpty());
    QScrollBar bar(Qt::Vertical);
    theme::styleScrollBar(&bar);
    bar.resize(bar.sizeHint().width(), 200);
    bar.setRange(0, 100);
    bar.ensurePolished();
    QCOMPARE(bar.sizeHint().width(), theme::scrollBarThickness + theme::scrollBarGap);
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    bar.render(&image, {}, {}, QWidget::DrawChildren);
    // Track transparent, thumb in its colour.
    QCOMPARE(qAlpha(image.pixel(4, bar.height() - 10)), 0);
    QCOMPARE(QColor(image.pixel(4, 12)).rgb(), theme::scrollThumb.rgb());
}

namespace {

// A text drawn large in black on white, for comparing glyph shapes.
QImage drawn(const QString& text, const QFont& font) {
    QImage image(160, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

QFont face(const QString& family) {
    QFont f(family);
    f.setPixelSize(56);
    return f;
}

} // namespace

void TstTheme::hanCharactersTakeTheLanguagesForms_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("other");
    // 骨 and 直 are drawn differently in the Chinese, Japanese and Korean traditions.
    QTest::newRow("zh") << "zh"
                        << "Noto Sans CJK SC"
                        << "Noto Sans CJK JP";
    QTest::newRow("ja") << "ja"
                        << "Noto Sans CJK JP"
                        << "Noto Sans CJK SC";
    QTest::newRow("ko") << "ko"
                        << "Noto Sans CJK KR"
                        << "Noto Sans CJK SC";
}

// Each language draws Han characters with its own face, not whichever CJK face comes first.
void TstTheme::hanCharactersTakeTheLanguagesForms() {
    QFETCH(QString, code);
    QFETCH(QString, family);
    QFETCH(QString, other);
    const QString text = QStringLiteral("骨直");
    if (drawn(text, face(family)) == drawn(text, face(other)))
        QSKIP("the Noto CJK faces are not installed");
    applyDarkTheme(*qApp);
    I18n::load(code);
    applyLanguageFont();
    QFont ui = theme::uiFont(56);
    QCOMPARE(drawn(text, ui), drawn(text, face(family)));
    // Widgets take the application font, style sheets only change its size.
    ui = QApplication::font();
    ui.setPixelSize(56);
    QCOMPARE(drawn(text, ui), drawn(text, face(family)));
    I18n::load("en");
    applyLanguageFont();
}

QTEST_MAIN(TstTheme)
#include "tst_theme.moc"
