#pragma once

#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

class QAbstractScrollArea;
class QApplication;
class QScrollBar;

namespace plodwise {

// The application-wide look: palette of the stock controls and the UI font. No style sheet for
// the whole application: with one, Qt keeps style rules for every widget it polishes (some
// 2 MiB at start); the scroll bars get theirs one by one (theme::styleScrollBars).
struct AppTheme {
    QPalette palette;
    QFont font;

    static AppTheme dark();

    // Installs the font substitutions, palette and font on the application.
    void apply(QApplication& app) const;
};

// Applies AppTheme::dark() to the whole application.
void applyDarkTheme(QApplication& app);
// Gives the application the interface font of the current language; called again whenever
// the language changes, so Chinese, Japanese and Korean each get their own glyph forms.
void applyLanguageFont();

namespace theme {

// The program's scroll bars (slim rounded thumb, no arrows, transparent track) on the bars of
// `area`, or on one bar.
void styleScrollBars(QAbstractScrollArea* area);
void styleScrollBar(QScrollBar* bar);

// Families of the interface text for a language code, first choice first. "Segoe UI" is the
// designed face; on systems without it the substitutions installed by AppTheme::apply map it
// to Noto. Chinese, Japanese and Korean put their own face for Han characters before every
// other, since one character has different forms in each.
QStringList uiFontFamilies(const QString& languageCode);
// The same for the current interface language.
QStringList uiFontFamilies();
// Families for emoji, named explicitly wherever an emoji is shown.
QStringList emojiFontFamilies();
// Families for digits typed into code fields.
QStringList monoFontFamilies();

// The interface font at a pixel size and weight, in the current language.
QFont uiFont(int pixelSize, QFont::Weight weight = QFont::Normal);
// The same in a given language (for a text that is always in that language).
QFont uiFontFor(const QString& languageCode, int pixelSize, QFont::Weight weight = QFont::Normal);
// The emoji font at a pixel size.
QFont emojiFont(int pixelSize);
// The monospaced font at a pixel size.
QFont monoFont(int pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace theme
} // namespace plodwise
