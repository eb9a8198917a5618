#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>

class QLabel;

namespace plodwise {

class AppState;
class QuickAddField;

// The small window the system-wide quick-add key opens over whatever program is in front: the
// one-line field on a card of the app's look. Enter adds the task and closes it; Escape, or
// the focus going to another window, closes it. It deletes itself once closed.
class QuickAddWindow : public QWidget {
    Q_OBJECT

public:
    explicit QuickAddWindow(AppState& app);

    QuickAddField* field() const { return m_field; }

    // Places it on the screen under the pointer, in its upper part, and brings it to the front
    // with the line focused.
    void present();
    // How the window takes the focus from the program in front once it is on the screen (the
    // desktop may want proof of the key press); Qt's own request is made as well.
    void setFocusTaker(std::function<void(WId)> take) { m_takeFocus = std::move(take); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void retranslate();

    QuickAddField* m_field = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_hint = nullptr;
    QPixmap m_ambient; // the glow behind the card, drawn once per size
    bool m_wasActive = false;
    bool m_focusPending = false;
    std::function<void(WId)> m_takeFocus;
};

} // namespace plodwise
