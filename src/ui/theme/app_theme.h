#pragma once

#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

class QApplication;

namespace plodwise {

// The application-wide look: palette of the stock controls, the UI font and the style rules
// for what the palette cannot express (scroll bars, tool tips).
struct AppTheme {
    QPalette palette;
    QFont font;
    QString styleSheet;

    static AppTheme dark();

    // Installs the font substitutions, palette, font and style rules on the application.
    void apply(QApplication& app) const;
};

// Applies AppTheme::dark() to the whole application.
void applyDarkTheme(QApplication& app);

namespace theme {

// Families of the interface text, first choice first. "Segoe UI" is the designed face; on
// systems without it the substitutions installed by AppTheme::apply map it to Noto.
QStringList uiFontFamilies();
// Families for emoji, named explicitly wherever an emoji is shown.
QStringList emojiFontFamilies();
// Families for digits typed into code fields.
QStringList monoFontFamilies();

// The interface font at a pixel size and weight.
QFont uiFont(int pixelSize, QFont::Weight weight = QFont::Normal);
// The emoji font at a pixel size.
QFont emojiFont(int pixelSize);
// The monospaced font at a pixel size.
QFont monoFont(int pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace theme
} // namespace plodwise
