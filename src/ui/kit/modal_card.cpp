/*
 * Builds a dialog card and opens it in a window's overlay. The constructor fills one vertical
 * layout in a fixed order: the title row with an optional close cross, a divider, a hidden
 * subtitle, and a stretching scroll area. footer() appends a divider and a button row after them
 * on its first call. sizeHint and minimumSizeHint add the body's height, or a few gaps, to
 * chromeHeight. openModal turns ModalOptions into dialog LayerOptions and sends both dismissal and
 * the close cross through one shared handle.
 */
#include "kit/modal_card.h"

#include "i18n/i18n.h"
#include "kit/hover_button.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "theme/palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace plodwise {
namespace {

// A one-pixel line in the card outline colour, set through a style sheet; it is used under the
// title row and above the footer.
QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:%1;").arg(theme::cardOutline.name()));
    return line;
}

// Keeps the close cross's name in the interface language.
class CloseNamer : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed only on the close cross, so `watched` is that button; returning false lets the
    // event reach it as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LanguageChange)
            static_cast<QWidget*>(watched)->setAccessibleName(
                I18n::t(QStringLiteral("titlebar.close")));
        return false;
    }
};

} // namespace

IconButton* modalCloseButton(QWidget* parent) {
    IconButtonStyle style;
    style.icon = icons::cross;
    style.iconSize = theme::menuIconSize;
    style.iconColour = theme::textTertiary;
    style.iconHot = theme::dangerRed;
    style.fillHot = theme::raisedSurface;
    style.radius = theme::highlightRadius;
    auto* close =
        new IconButton(style, QSize(theme::modalCloseSize, theme::modalCloseSize), parent);
    // Set once now, because the filter reacts only to later language changes.
    close->setAccessibleName(I18n::t(QStringLiteral("titlebar.close")));
    // The filter is a QObject child of the button, so it is deleted along with it.
    close->installEventFilter(new CloseNamer(close));
    return close;
}

ModalCard::ModalCard(const QString& title, int width, bool closeButton, QWidget* parent)
    : Panel(theme::panelRadius, parent) {
    setFixedWidth(width);
    // The accessible name tracks the title; setTitle keeps the two in step.
    setAccessibleName(title);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(theme::dialogPaddingX, theme::dialogPaddingY,
                                 theme::dialogPaddingX, theme::dialogPaddingY);
    m_layout->setSpacing(theme::modalSectionGap);

    auto* top = new QHBoxLayout;
    m_title = new QLabel(title, this);
    m_title->setWordWrap(true);
    m_title->setFont(theme::uiFont(theme::dialogTitleFontSize, QFont::DemiBold));
    m_title->setStyleSheet(QStringLiteral("color:%1;").arg(theme::textPrimary.name()));
    // Stretch 1 gives the title the rest of the row to wrap in, while the cross keeps its own size
    // at the top.
    top->addWidget(m_title, 1);
    if (closeButton) {
        m_close = modalCloseButton(this);
        connect(m_close, &QAbstractButton::clicked, this, &ModalCard::closeRequested);
        top->addWidget(m_close, 0, Qt::AlignTop);
    }
    m_layout->addLayout(top);
    m_layout->addWidget(divider(this));

    m_subtitle = new QLabel(this);
    m_subtitle->setWordWrap(true);
    m_subtitle->setFont(theme::uiFont(theme::smallFontSize));
    m_subtitle->setStyleSheet(QStringLiteral("color:%1;").arg(theme::textTertiary.name()));
    // Hidden until setSubtitle gets non-empty text; while hidden, its layout item is empty and
    // chromeHeight skips it.
    m_subtitle->hide();
    m_layout->addWidget(m_subtitle);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The body is stretched to the viewport's width, with no horizontal scrolling, matching the
    // width that sizeHint measures it at.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    m_scroll->viewport()->setAutoFillBackground(false);
    theme::styleScrollBars(m_scroll);
    // Only a frame around the body: Tab goes straight to the body's controls.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // A one-line body keeps its own height: a scroll area's own minimum is taller than that,
    // and the card, sized to its hint, would squeeze the footer's buttons instead.
    m_scroll->setMinimumHeight(1);
    // Stretch 1: when the card gets less than its hint, only the body area shrinks and scrolls.
    m_layout->addWidget(m_scroll, 1);
}

QString ModalCard::title() const {
    return m_title->text();
}

void ModalCard::setTitle(const QString& title) {
    m_title->setText(title);
    setAccessibleName(title);
}

void ModalCard::setSubtitle(const QString& subtitle) {
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    updateGeometry();
}

void ModalCard::setBody(QWidget* body) {
    // takeWidget hands back the earlier body without deleting it, so it is deleted here; on the
    // first call it returns null, and deleting null does nothing.
    delete m_scroll->takeWidget();
    m_body = body;
    if (body) {
        m_scroll->setWidget(body);
        body->setAutoFillBackground(false); // after setWidget, which turns it on
    }
    // Both size hints depend on the body's height, so the layout must ask again.
    updateGeometry();
}

QHBoxLayout* ModalCard::footer() {
    if (!m_footer) {
        // Appended after the scroll area, so the divider and footer always come last, whatever
        // order the setters run in.
        m_footerDivider = divider(this);
        m_layout->addWidget(m_footerDivider);
        m_footer = new QHBoxLayout;
        m_footer->setSpacing(theme::dialogButtonGap);
        m_layout->addLayout(m_footer);
    }
    return m_footer;
}

void ModalCard::setFooterVisible(bool visible) {
    // Makes sure the divider exists before it is toggled; only the divider is hidden or shown, and
    // the footer's buttons are left as they are.
    footer();
    m_footerDivider->setVisible(visible);
    updateGeometry();
}

void ModalCard::setCloseVisible(bool visible) {
    if (m_close)
        m_close->setVisible(visible);
}

int ModalCard::chromeHeight() const {
    // Everything but the body: margins, title row, dividers, subtitle, footer and the gaps.
    const QMargins m = m_layout->contentsMargins();
    int h = m.top() + m.bottom();
    int items = 0;
    for (int i = 0; i < m_layout->count(); ++i) {
        QLayoutItem* item = m_layout->itemAt(i);
        // The scroll area is the body's share; hidden items, such as an empty subtitle or a hidden
        // footer divider, add neither height nor a gap.
        if (item->widget() == m_scroll || item->isEmpty())
            continue;
        // With the fixed width, minimumWidth is the card's width; wrapping labels are measured at
        // that width less the side margins.
        const int inner = minimumWidth() - m.left() - m.right();
        h += item->hasHeightForWidth() ? item->heightForWidth(inner) : item->sizeHint().height();
        ++items;
    }
    // One gap per counted item equals the gaps between all items once the body is added: title
    // row, divider and body give 2 items and 2 gaps.
    return h + items * m_layout->spacing();
}

QSize ModalCard::sizeHint() const {
    int body = 0;
    if (m_body) {
        // Measured at the same inner width as the chrome; a body without height-for-width gives
        // its plain hint height.
        const int inner = minimumWidth() - theme::dialogPaddingX * 2;
        body = m_body->hasHeightForWidth() ? m_body->heightForWidth(inner)
                                           : m_body->sizeHint().height();
    }
    return {minimumWidth(), chromeHeight() + body};
}

QSize ModalCard::minimumSizeHint() const {
    // The body may shrink to a few lines and scroll.
    return {minimumWidth(), chromeHeight() + theme::modalSectionGap * 4};
}

LayerHandle openModal(QWidget* window, ModalCard* card, ModalOptions options) {
    LayerOptions layer = LayerOptions::dialog();
    // Only `deep` picks the darker barrier; `normal` gets Dim.
    layer.barrier = options.dim == DialogDim::deep ? Barrier::Deep : Barrier::Dim;
    layer.margin = theme::modalEdgeGap;
    layer.initialFocus = options.initialFocus;
    layer.onClosed = std::move(options.onClosed);
    // The QPointer reads null once the card is destroyed, so a late dismissal does not touch a
    // deleted card.
    QPointer<ModalCard> guard(card);
    // Escape and the barrier only ask; a card that must stay open ignores them.
    auto holder = std::make_shared<LayerHandle>();
    // `holder` is still empty when captured and is filled from addLayer's result just below; the
    // shared pointer lets this callback and the close connection use the same handle.
    layer.onDismiss = [guard, holder] {
        if (guard && guard->isDismissable())
            holder->close();
    };
    *holder = OverlayHost::of(window)->addLayer(card, std::move(layer));
    // Uses the card as context, so the connection ends with the card; the cross closes the dialog
    // whatever isDismissable says.
    QObject::connect(card, &ModalCard::closeRequested, card, [holder] { holder->close(); });
    return *holder;
}

} // namespace plodwise
