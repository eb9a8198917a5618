// The yardstick for scrolling: a bare QListView of 5,000 two-line items in a window of the
// program's size, reporting its first painted frame the way the program does.
//
//   scroll_floor [width height]
#include <QApplication>
#include <QListView>
#include <QStringListModel>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int width = argc > 2 ? QString::fromLocal8Bit(argv[1]).toInt() : 1120;
    const int height = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 820;
    QStringList items;
    items.reserve(5000);
    for (int i = 0; i < 5000; ++i)
        items.append(QStringLiteral("Task %1 read the report and call Sam about plans\n"
                                    "Due today · notes for task %1")
                         .arg(i));
    QStringListModel model(items);
    QListView view;
    view.setModel(&model);
    view.setUniformItemSizes(true);
    view.resize(width, height);
    view.show();
    QTimer::singleShot(0, &view, [] {
        std::printf("first-frame\n");
        std::fflush(stdout);
    });
    return app.exec();
}
