#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace plodwise {

// The rounded panel of a menu, holding its rows one under the other. Up and Down move the
// focus from row to row (round the ends), Home and End to the first and last; Enter and
// Space press the row, and Escape reaches the overlay, which closes the menu.
class MenuPanel : public QWidget {
    Q_OBJECT

public:
    explicit MenuPanel(QWidget* parent = nullptr);

    void addRow(QAbstractButton* row);
    const QList<QAbstractButton*>& rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QVBoxLayout* m_layout;
    QList<QAbstractButton*> m_rows;
};

} // namespace plodwise
