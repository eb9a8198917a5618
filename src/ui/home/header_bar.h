#pragma once

#include <QWidget>

namespace plodwise {

class AppState;
class IconButton;
class LangPill;

// The top of the home screen: logo, brand word, language pill and account button.
class HeaderBar : public QWidget {
    Q_OBJECT

public:
    HeaderBar(AppState& app, QWidget* parent = nullptr);

    LangPill* langPill() const { return m_langPill; }
    IconButton* accountButton() const { return m_account; }

signals:
    void accountRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    LangPill* m_langPill;
    IconButton* m_account;
};

} // namespace plodwise
