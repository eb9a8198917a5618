/*
 * Builds the application's dark look and the font choices every screen draws with. AppTheme::dark
 * gathers a palette and the body font, and apply installs font substitutions, the Fusion style,
 * the palette and the font on the application. Fonts are picked by language: uiFontFamilies orders
 * the families for a code, and uiFont and uiFontFor wrap that list into a QFont, reading
 * I18n::code() at the call, so applyLanguageFont must run again after a language switch. Scroll
 * bars get a style sheet of their own, built once from theme constants.
 */
#include "theme/app_theme.h"

#include "i18n/i18n.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QStyleFactory>
#include <QToolTip>

namespace plodwise {

namespace {

// Opaque colours become "#rrggbb"; any other alpha keeps its 0–255 integer, e.g. QColor(10, 20,
// 30, 128) gives "rgba(10, 20, 30, 128)".
QString cssColour(const QColor& c) {
    return c.alpha() == 255 ? c.name(QColor::HexRgb)
                            : QStringLiteral("rgba(%1, %2, %3, %4)")
                                  .arg(c.red())
                                  .arg(c.green())
                                  .arg(c.blue())
                                  .arg(c.alpha());
}

// Qt draws the thumb inside the bar's margins, so the bar is the thumb plus the gap on the
// side away from its list; the radius is half the thickness, a fully rounded thumb.
QString scrollBarRules() {
    const int t = theme::scrollBarThickness;
    const int g = theme::scrollBarGap;
    // The .arg calls fill %1 to %6 in order, whatever order they appear in the text. Say thickness
    // 6 and gap 2: bar 8 px wide, margin 2 on three sides, radius 3.
    return QStringLiteral(R"(
QScrollBar:vertical { background: transparent; border: none; width: %1px; margin: %2px %2px %2px 0px; }
QScrollBar:horizontal { background: transparent; border: none; height: %1px; margin: 0px %2px %2px %2px; }
QScrollBar::handle { background: %3; border: none; border-radius: %4px; }
QScrollBar::handle:vertical { min-height: %6px; }
QScrollBar::handle:horizontal { min-width: %6px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %5; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; border: none; }
)")
        .arg(t + g)
        .arg(g)
        .arg(cssColour(theme::scrollThumb))
        .arg(t / 2)
        .arg(cssColour(theme::scrollThumbHover))
        .arg(theme::scrollThumbMinLength);
}

QPalette darkPalette() {
    using namespace theme;
    QPalette p;
    // Setting the All group fills active, inactive and disabled alike.
    const auto setBoth = [&p](QPalette::ColorRole role, const QColor& c) {
        p.setColor(QPalette::All, role, c);
    };
    setBoth(QPalette::Window, pageBackground);
    setBoth(QPalette::WindowText, textPrimary);
    setBoth(QPalette::Base, raisedSurface);
    setBoth(QPalette::AlternateBase, dialogBackground);
    setBoth(QPalette::Text, textPrimary);
    setBoth(QPalette::PlaceholderText, placeholder);
    setBoth(QPalette::Button, raisedSurface);
    setBoth(QPalette::ButtonText, textPrimary);
    setBoth(QPalette::BrightText, dangerRed);
    setBoth(QPalette::Highlight, accentBlue);
    setBoth(QPalette::HighlightedText, textPrimary);
    setBoth(QPalette::Link, accentBlueLight);
    setBoth(QPalette::LinkVisited, accentViolet);
    setBoth(QPalette::ToolTipBase, raisedSurface);
    setBoth(QPalette::ToolTipText, textSecondary);
    setBoth(QPalette::Light, hoverOutline);
    setBoth(QPalette::Midlight, cardOutline);
    setBoth(QPalette::Mid, cardOutline);
    setBoth(QPalette::Dark, dialogBackground);
    setBoth(QPalette::Shadow, QColor(0, 0, 0));
    // This runs after setBoth, so the muted text of disabled controls is not overwritten by the
    // All group.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, textMuted);
    return p;
}

} // namespace

AppTheme AppTheme::dark() {
    AppTheme t;
    t.palette = darkPalette();
    // The font follows the language current when dark() runs.
    t.font = theme::uiFont(theme::bodyFontSize);
    return t;
}

void AppTheme::apply(QApplication& app) const {
    // The designed faces are Windows fonts; elsewhere the Noto families stand in for them.
    // No face for Han characters here: the language's own family order names that.
    QFont::insertSubstitutions(QStringLiteral("Segoe UI"),
                               {QStringLiteral("Noto Sans"), QStringLiteral("Noto Color Emoji")});
    QFont::insertSubstitutions(QStringLiteral("Segoe UI Emoji"),
                               {QStringLiteral("Noto Color Emoji")});
    QFont::insertSubstitutions(QStringLiteral("system-ui"), {QStringLiteral("Noto Sans")});
    QFont::insertSubstitutions(QStringLiteral("Consolas"), {QStringLiteral("Noto Sans Mono"),
                                                            QStringLiteral("DejaVu Sans Mono")});
    QFont::insertSubstitutions(QStringLiteral("Courier New"), {QStringLiteral("Noto Sans Mono")});

    // Fusion follows the palette everywhere, so stock controls come out dark too.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setPalette(palette);
    QApplication::setFont(font);
    // Tooltips keep a palette of their own, so they are themed separately.
    QToolTip::setPalette(palette);
    // An earlier theme's sheet goes (the tests apply the theme more than once).
    app.setStyleSheet(QString());
}

void applyDarkTheme(QApplication& app) {
    AppTheme::dark().apply(app);
}

void applyLanguageFont() {
    // The same font as AppTheme::dark(), rebuilt for the language now set.
    QApplication::setFont(theme::uiFont(theme::bodyFontSize));
}

namespace theme {

void styleScrollBar(QScrollBar* bar) {
    // Built on the first call only; every bar after that gets the same sheet.
    static const QString rules = scrollBarRules();
    bar->setStyleSheet(rules);
}

void styleScrollBars(QAbstractScrollArea* area) {
    styleScrollBar(area->verticalScrollBar());
    styleScrollBar(area->horizontalScrollBar());
}

QStringList uiFontFamilies(const QString& languageCode) {
    // For "ja" the list reads Segoe UI, Yu Gothic UI, Meiryo UI, Noto Sans CJK JP, system-ui, Noto
    // Sans, sans-serif; any code other than zh, ja and ko gets just the four generic entries.
    QStringList families{QStringLiteral("Segoe UI")};
    // The system's own face first, then the Noto one shipped with Linux desktops.
    if (languageCode == QLatin1String("zh"))
        families << QStringLiteral("Microsoft YaHei UI") << QStringLiteral("Noto Sans CJK SC");
    else if (languageCode == QLatin1String("ja"))
        families << QStringLiteral("Yu Gothic UI") << QStringLiteral("Meiryo UI")
                 << QStringLiteral("Noto Sans CJK JP");
    else if (languageCode == QLatin1String("ko"))
        families << QStringLiteral("Malgun Gothic") << QStringLiteral("Noto Sans CJK KR");
    families << QStringLiteral("system-ui") << QStringLiteral("Noto Sans")
             << QStringLiteral("sans-serif");
    return families;
}

QStringList uiFontFamilies() {
    return uiFontFamilies(I18n::code());
}

QStringList emojiFontFamilies() {
    return {QStringLiteral("Segoe UI Emoji"), QStringLiteral("Noto Color Emoji")};
}

QStringList monoFontFamilies() {
    return {QStringLiteral("Consolas"), QStringLiteral("Courier New"),
            QStringLiteral("Noto Sans Mono"), QStringLiteral("monospace")};
}

QFont uiFont(int pixelSize, QFont::Weight weight) {
    return uiFontFor(I18n::code(), pixelSize, weight);
}

QFont uiFontFor(const QString& languageCode, int pixelSize, QFont::Weight weight) {
    QFont f;
    f.setFamilies(uiFontFamilies(languageCode));
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QFont emojiFont(int pixelSize) {
    QFont f;
    f.setFamilies(emojiFontFamilies());
    f.setPixelSize(pixelSize);
    return f;
}

QFont monoFont(int pixelSize, QFont::Weight weight) {
    QFont f;
    f.setFamilies(monoFontFamilies());
    // The style hint lets font matching fall back to some fixed-width face when none of the
    // families is found.
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

} // namespace theme
} // namespace plodwise
