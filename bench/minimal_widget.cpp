// The yardstick for start-up figures: the smallest Qt Widgets window, reporting its first
// painted frame the same way the program does.
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWidget>
#include <cstdio>

namespace {

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor(0x0a, 0x0d, 0x14));
        if (!m_reported) {
            m_reported = true;
            std::printf("first-frame\n");
            std::fflush(stdout);
        }
    }

private:
    bool m_reported = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window window;
    window.resize(1120, 820);
    window.show();
    return app.exec();
}
