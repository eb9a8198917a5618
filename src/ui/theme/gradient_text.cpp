/*
 * Paints text filled with a gradient, either on request through paintGradientText or as the
 * one-line GradientText widget. The widget keeps text, font, stops and alignment; setters that
 * change the text's size call updateGeometry as well as update, while those that only change
 * colour or alignment just repaint. Its paintEvent hands everything to paintGradientText.
 */
#include "theme/gradient_text.h"

#include "theme/app_theme.h"
#include "theme/palette.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

namespace plodwise {

QRectF paintGradientText(QPainter& painter, const QRectF& box, int flags, const QString& text,
                         const QFont& font, const QGradientStops& stops) {
    // Measured with the same flags as the drawing, so the gradient spans only the laid-out text,
    // not the free space in box.
    const QRectF textBox = QFontMetricsF(font).boundingRect(box, flags, text);
    QLinearGradient gradient(textBox.topLeft(), textBox.bottomRight());
    gradient.setStops(stops);
    painter.save();
    painter.setFont(font);
    // A width of 0 gives a cosmetic pen; save and restore return the caller's font and pen.
    painter.setPen(QPen(QBrush(gradient), 0));
    painter.drawText(box, flags, text);
    painter.restore();
    return textBox;
}

GradientText::GradientText(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Fixed vertically: the height is always the font's line height from sizeHint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

GradientText::GradientText(const QString& text, const QFont& font, const QGradientStops& stops,
                           QWidget* parent)
    : GradientText(parent) {
    m_text = text;
    m_font = font;
    m_stops = stops;
    setAccessibleName(text);
}

GradientText* GradientText::title(const QString& text, QWidget* parent) {
    return new GradientText(text, theme::uiFont(23, QFont::Bold),
                            {{0.0, theme::titleGradientStart}, {1.0, theme::titleGradientEnd}},
                            parent);
}

void GradientText::setText(const QString& text) {
    // Equal text returns early, sparing a relayout and repaint.
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void GradientText::setTextFont(const QFont& font) {
    m_font = font;
    updateGeometry();
    update();
}

void GradientText::setStops(const QGradientStops& stops) {
    m_stops = stops;
    update();
}

void GradientText::setColours(const QColor& from, const QColor& to) {
    setStops({{0.0, from}, {1.0, to}});
}

void GradientText::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

QSize GradientText::sizeHint() const {
    const QFontMetricsF fm(m_font);
    // The one extra pixel covers rounding of a fractional advance: 100.4 rounds to 100, plus 1
    // gives 101.
    return QSizeF(fm.horizontalAdvance(m_text), fm.height()).toSize() + QSize(1, 0);
}

QSize GradientText::minimumSizeHint() const {
    // Width 0 lets layouts squeeze the label narrower than its text.
    return QSize(0, sizeHint().height());
}

void GradientText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // TextSingleLine keeps any line break in the text on a single line.
    paintGradientText(painter, rect(), int(m_alignment) | Qt::TextSingleLine, m_text, m_font,
                      m_stops);
}

} // namespace plodwise
