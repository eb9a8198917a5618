/*
 * Stacks a menu's rows in a column over a painted panel. keyPressEvent finds the focused row by
 * scanning the list that addRow fills, then moves the focus and wraps at the ends.
 */
#include "kit/menu_panel.h"

#include "kit/panel.h"
#include "theme/metrics.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace plodwise {

MenuPanel::MenuPanel(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, theme::menuPadding, 0, theme::menuPadding);
    m_layout->setSpacing(0);
}

void MenuPanel::addRow(QAbstractButton* row) {
    m_layout->addWidget(row);
    m_rows.append(row);
}

void MenuPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintPanel(p, rect(), theme::tileRadius);
}

void MenuPanel::keyPressEvent(QKeyEvent* event) {
    const qsizetype n = m_rows.size();
    if (n == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    qsizetype at = 0;
    // `at` ends equal to n when no row has the focus, for example while the panel itself holds it.
    while (at < n && !m_rows[at]->hasFocus())
        ++at;
    const bool none = at == n;
    switch (event->key()) {
    case Qt::Key_Down:
        // With no row focused, Down starts at the first row and Up at the last; with 3 rows and
        // row 2 focused, Down gives (2+1)%3 = 0.
        at = none ? 0 : (at + 1) % n;
        break;
    case Qt::Key_Up:
        at = none ? n - 1 : (at + n - 1) % n;
        break;
    case Qt::Key_Home:
        at = 0;
        break;
    case Qt::Key_End:
        at = n - 1;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // A HoverButton row shows its ring for this reason, just as it does after Tab.
    m_rows[at]->setFocus(Qt::TabFocusReason);
}

} // namespace plodwise
