// The yardstick for start-up figures: the smallest Qt Widgets window, reporting its first
// painted frame the same way the program does. With a count, `minimal_widget 1000`, the
// window shows that many text labels in a scroll area (the ones in view painted): the floor
// for a program that shows a list of that length.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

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
    const int labels = argc > 1 ? std::atoi(argv[1]) : 0;
    Window window;
    window.resize(1120, 820);
    if (labels > 0) {
        auto* layout = new QVBoxLayout(&window);
        auto* scroll = new QScrollArea;
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        for (int i = 0; i < labels; ++i)
            rows->addWidget(
                new QLabel(QStringLiteral("Task %1 read the report and call Sam").arg(i)));
        scroll->setWidget(list);
        scroll->setWidgetResizable(true);
        layout->addWidget(scroll);
    }
    window.show();
    return app.exec();
}
