#pragma once

#include <QColor>
#include <QFont>
#include <QGradientStops>
#include <QString>
#include <QWidget>

class QPainter;

namespace plodwise {

// Draws `text` in `box` with `flags` (Qt::Alignment | Qt::TextFlag), its colour replaced by a
// linear gradient running from the top-left to the bottom-right corner of the text's own
// box, not of `box`. Returns that text box.
QRectF paintGradientText(QPainter& painter, const QRectF& box, int flags, const QString& text,
                         const QFont& font, const QGradientStops& stops);

// A one-line label whose text is filled with a linear gradient.
class GradientText : public QWidget {
    Q_OBJECT
public:
    explicit GradientText(QWidget* parent = nullptr);
    GradientText(const QString& text, const QFont& font, const QGradientStops& stops,
                 QWidget* parent = nullptr);

    // The home screen's title style: 23 px bold, light blue to violet.
    static GradientText* title(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setTextFont(const QFont& font);
    void setStops(const QGradientStops& stops);
    void setColours(const QColor& from, const QColor& to);
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    QGradientStops m_stops;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace plodwise
