/*
 * A clickable tile that shows one section's count with its translated label; a click emits
 * sectionRequested with the tile's kind. setValue and a language change refresh the accessible
 * text and repaint. The outline blends toward the hover colour as hover progress grows.
 */
#include "home/stat_tile.h"

#include "i18n/i18n.h"
#include "theme/palette.h"

#include <QEvent>
#include <QPainter>

namespace plodwise {

StatTile::StatTile(SectionKind kind, const char* labelKey, const QColor& colour, QWidget* parent)
    : TileButton(parent)
    , m_kind(kind)
    , m_labelKey(labelKey)
    , m_colour(colour) {
    connect(this, &QAbstractButton::clicked, this, [this] { emit sectionRequested(m_kind); });
    retranslate();
    setValue(0);
}

QString StatTile::label() const {
    return I18n::t(QLatin1String(m_labelKey));
}

void StatTile::setValue(int value) {
    m_value = value;
    // The count doubles as the accessible description, so screen readers hear the number beside
    // the name.
    setAccessibleDescription(QString::number(value));
    update();
}

void StatTile::retranslate() {
    setAccessibleName(label());
    update();
}

void StatTile::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    TileButton::changeEvent(event);
}

void StatTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintStatTileBody(p, bodyRect(), QString::number(m_value), label(), m_colour,
                      mixColour(theme::cardOutline, theme::hoverOutline, hoverProgress()));
    paintFocusRing(p);
}

} // namespace plodwise
