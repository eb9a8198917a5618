#pragma once

#include <QWidget>

namespace plodwise {

class AppState;

// The top of the home screen: logo, brand word, language pill and account button.
class HeaderBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 56;

    HeaderBar(AppState& app, QWidget* parent = nullptr);

signals:
    void accountRequested();

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace plodwise
