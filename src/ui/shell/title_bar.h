#pragma once

#include <QWidget>
#include <functional>

namespace plodwise {

// The window's own title bar: shell menu button, move area, minimise, maximise or restore,
// close (which the shell turns into hiding).
class TitleBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 34;

    explicit TitleBar(QWidget* parent = nullptr);

    void setMaximized(bool maximized);
    bool isMaximizedShown() const { return m_maximized; }

signals:
    void menuRequested(QRect buttonGeometry);
    void minimizeRequested();
    void maximizeToggled();
    void closeRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    enum class Part { none, menu, move, minimize, maximize, close };
    Part partAt(QPoint pos) const;
    QRect rectOf(Part part) const;

    bool m_maximized = false;
    Part m_hovered = Part::none;
    Part m_pressed = Part::none;
};

} // namespace plodwise
