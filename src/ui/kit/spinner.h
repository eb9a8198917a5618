#pragma once

#include "theme/metrics.h"

#include <QVariantAnimation>
#include <QWidget>

namespace plodwise {

// A green arc that turns while it is shown, centred in the widget; no timer runs while it is
// hidden.
class Spinner : public QWidget {
    Q_OBJECT

public:
    // `size`: the circle's diameter.
    explicit Spinner(QWidget* parent = nullptr, int size = theme::spinnerSize);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QVariantAnimation m_turn;
    int m_size;
};

} // namespace plodwise
