/*
 * Builds a task row's reorder popover from the four moves in their fixed order (top, up, down,
 * bottom). Only moves listed in choices get a MoveOption row in a MenuPanel. Clicking a row closes
 * the layer and then calls onChoose with that move's value. The popover sits under the handle in
 * the overlay host's coordinates, is pulled up to stay near the host's bottom edge, and is added
 * under reorderMenuKey().
 */
#include "home/reorder_menu.h"

#include "i18n/i18n.h"
#include "kit/accessibility.h"
#include "kit/hover_button.h"
#include "kit/menu_panel.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/stroke_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace plodwise {
namespace {

constexpr int kOffsetBelowHandle = 30;
constexpr int kRowHeight = 34;
constexpr int kInsetX = 4;
constexpr int kInsetY = 1;
constexpr int kPadX = 12;
constexpr int kIconGap = 10;

// value is both the string matched against choices and the one handed to onChoose; key is the
// translation key of the label.
struct Move {
    const char* value;
    const char* key;
    const char* icon;
};
// Menu order comes from this table, not from the order of choices.
constexpr Move kMoves[] = {{"top", "task.moveToTop", icons::moveToTop},
                           {"up", "task.moveUp", icons::moveUp},
                           {"down", "task.moveDown", icons::moveDown},
                           {"bottom", "task.moveToBottom", icons::moveToBottom}};

// One move of the menu: its icon and label, lit under the pointer.
class MoveOption : public HoverButton {
public:
    MoveOption(const Move& move, QWidget* parent)
        : HoverButton(parent)
        , m_icon(move.icon) {
        markAsMenuItem(this);
        setText(I18n::t(QLatin1String(move.key)));
        setAccessibleName(text());
        setFont(theme::uiFont(theme::smallFontSize));
        setFixedHeight(kRowHeight);
    }

    // Insets and padding count on both sides, then come the icon, the gap and the label: a label
    // 80 px wide gives 8 + 24 + menuIconSize + 10 + 80.
    QSize sizeHint() const override {
        return {2 * kInsetX + 2 * kPadX + theme::menuIconSize + kIconGap +
                    QFontMetrics(font()).horizontalAdvance(text()),
                kRowHeight};
    }

protected:
    QRectF bodyRect() const override {
        return QRectF(rect()).adjusted(kInsetX, kInsetY, -kInsetX, -kInsetY);
    }
    qreal bodyRadius() const override { return theme::highlightRadius; }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal hot = hoverProgress();
        if (hot > 0) {
            QPainterPath path;
            path.addRoundedRect(bodyRect(), bodyRadius(), bodyRadius());
            p.fillPath(path, mixColour(Qt::transparent, theme::selectedFill, hot));
        }
        const int s = theme::menuIconSize;
        const qreal x = kInsetX + kPadX;
        StrokeIcon(m_icon, s, mixColour(theme::textTertiary, theme::accentBluePale, hot))
            .paint(p, QPointF(x, std::round((height() - s) / 2.0)));
        p.setFont(font());
        p.setPen(theme::textSecondary);
        p.drawText(QRectF(x + s + kIconGap, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
                   text());
        paintFocusRing(p);
    }

private:
    QByteArray m_icon;
};

} // namespace

QString reorderMenuKey() {
    return QStringLiteral("plodwise.reorderMenu");
}

LayerHandle openReorderMenuAt(QWidget* handle, const QStringList& choices,
                              std::function<void(const QString&)> onChoose) {
    OverlayHost* host = OverlayHost::of(handle);
    auto* menu = new MenuPanel;
    menu->setAccessibleName(I18n::t(QStringLiteral("task.a11y.reorder")));
    // The click handlers are made before addLayer returns the handle, so they share this pointer
    // and see the handle stored into it below.
    auto handleRef = std::make_shared<LayerHandle>();
    for (const Move& move : kMoves) {
        const QString value = QString::fromLatin1(move.value);
        if (!choices.contains(value))
            continue;
        auto* option = new MoveOption(move, menu);
        QObject::connect(option, &QAbstractButton::clicked, menu, [handleRef, onChoose, value] {
            handleRef->close();
            onChoose(value);
        });
        menu->addRow(option);
    }
    // The handle's top-left is taken into its window, moved 30 px down, then mapped into the host.
    const QPoint at =
        host->mapFrom(handle->window(), handle->mapTo(handle->window(), QPoint(0, 0)) +
                                            QPoint(0, kOffsetBelowHandle));
    LayerOptions options = LayerOptions::popover([at](QSize hostSize, QWidget* content) {
        const QSize size = content->sizeHint();
        QPoint topLeft = at;
        // Kept inside the window near its bottom edge.
        topLeft.setY(std::min(topLeft.y(), hostSize.height() - size.height() - 8));
        return QRect(topLeft, size);
    });
    // With no move allowed the menu has no rows and so nothing to focus first.
    options.initialFocus = menu->rows().isEmpty() ? nullptr : menu->rows().front();
    options.key = reorderMenuKey();
    *handleRef = host->addLayer(menu, options);
    return *handleRef;
}

} // namespace plodwise
