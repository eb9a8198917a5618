#pragma once

#include <QWidget>

namespace plodwise {

class IconButton;

// The window's own title bar: shell menu button, move area, minimise, maximise or restore,
// close (which the shell turns into hiding). The buttons are reached with Tab and pressed
// with Enter or Space like any other.
class TitleBar : public QWidget {
    Q_OBJECT

public:
    explicit TitleBar(QWidget* parent = nullptr);

    void setMaximized(bool maximized);
    bool isMaximizedShown() const { return m_maximized; }
    // Keeps the menu button lit while its menu is open.
    void setMenuOpen(bool open);

    IconButton* menuButton() const { return m_menu; }
    IconButton* minimizeButton() const { return m_minimize; }
    IconButton* maximizeButton() const { return m_maximize; }
    IconButton* closeButton() const { return m_close; }

signals:
    void menuRequested(QRect buttonGeometry);
    void minimizeRequested();
    void maximizeToggled();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    bool m_maximized = false;
    IconButton* m_menu;
    IconButton* m_minimize;
    IconButton* m_maximize;
    IconButton* m_close;
};

} // namespace plodwise
