#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace plodwise {

// A green arc that turns while it is shown, centred in the widget; no timer runs while it is
// hidden.
class Spinner : public QWidget {
    Q_OBJECT

public:
    explicit Spinner(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation m_turn;
};

} // namespace plodwise
