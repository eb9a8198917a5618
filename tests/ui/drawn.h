#pragma once

// What a widget puts on screen, read from its painting rather than from its state: the texts
// it draws, whether a part of it shows whole, and the colour of its bare background.

#include "pixels.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPixmap>
#include <QTextItem>
#include <QWidget>
#include <climits>
#include <optional>

struct DrawnText {
    QString text;
    QPointF at; // the baseline's start, for a text the rendered widget paints itself
};

namespace drawn_detail {

// A paint engine that keeps the text items it is given and ignores everything else.
class TextRecordingEngine final : public QPaintEngine {
public:
    TextRecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures) {}

    QList<DrawnText> texts;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        texts.append({item.text(), m_transform.map(p)});
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    Type type() const override { return QPaintEngine::User; }

private:
    QTransform m_transform;
};

class TextRecordingDevice final : public QPaintDevice {
public:
    explicit TextRecordingDevice(QSize size)
        : m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const QList<DrawnText>& texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    mutable TextRecordingEngine m_engine;
};

} // namespace drawn_detail

// Every text `widget` (and its children) draws, in drawing order.
inline QList<DrawnText> drawnTexts(QWidget* widget) {
    drawn_detail::TextRecordingDevice device(widget->size());
    widget->render(&device);
    return device.texts();
}

// Whether `part` shows whole inside `within` (an ancestor): every opaque pixel `part` paints
// is there, with the same colour, in `within`'s picture. A part cut off or scrolled away is not.
inline bool drawnWhole(QWidget* part, QWidget* within, QString* why = nullptr) {
    const QRect at(part->mapTo(within, QPoint(0, 0)), part->size());
    if (!within->rect().contains(at)) {
        if (why)
            *why = QStringLiteral("lies outside, at %1,%2 %3×%4 in %5×%6")
                       .arg(at.x())
                       .arg(at.y())
                       .arg(at.width())
                       .arg(at.height())
                       .arg(within->width())
                       .arg(within->height());
        return false;
    }
    const QImage whole = within->grab().toImage();
    const QImage alone = part->grab().toImage();
    const qreal dpr = alone.devicePixelRatio();
    int opaque = 0;
    for (int y = 0; y < alone.height(); ++y) {
        for (int x = 0; x < alone.width(); ++x) {
            const QColor own = alone.pixelColor(x, y);
            if (own.alpha() < 255)
                continue;
            ++opaque;
            const QPoint there(int(at.x() * dpr) + x, int(at.y() * dpr) + y);
            if (!nearColour(whole.pixelColor(there), own, 8)) {
                if (why)
                    *why = QStringLiteral("differs at %1,%2: %3 instead of %4")
                               .arg(x)
                               .arg(y)
                               .arg(whole.pixelColor(there).name(), own.name());
                return false;
            }
        }
    }
    if (opaque == 0 && why)
        *why = QStringLiteral("draws nothing opaque");
    return opaque > 0;
}

// A point of `area` that no child covers, looked for down the middle (clear of rounded
// corners) and then down two other columns; none when children cover them all.
inline std::optional<QPoint> bareSpot(QWidget* area, int edge = 4) {
    for (const int x : {area->width() / 2, area->width() / 3, area->width() * 2 / 3}) {
        for (int y = edge; y < area->height() - edge; ++y) {
            if (!area->childAt(x, y))
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

// Whether `body` draws no background of its own over `card` (an ancestor): at a spot of the
// body that no child covers, the card's picture has the colour of a bare spot of the card.
inline bool showsCardThrough(QWidget* body, QWidget* card, QString* why = nullptr) {
    const std::optional<QPoint> inBody = bareSpot(body);
    const std::optional<QPoint> inCard = bareSpot(card);
    if (!inBody || !inCard) {
        if (why)
            *why = QStringLiteral("no bare spot to look at");
        return false;
    }
    const QImage drawn = card->grab().toImage();
    const QColor under = drawn.pixelColor(body->mapTo(card, *inBody));
    const QColor own = drawn.pixelColor(*inCard);
    if (why)
        *why = under.name() + QStringLiteral(" on a card of ") + own.name();
    return nearColour(under, own, 1);
}
