#pragma once

#include <QProgressBar>
#include <QVariantAnimation>

namespace plodwise {

// The program's progress bar: a rounded track filled blue to indigo up to its value; with no
// maximum (range 0 … 0) a short piece slides along it for as long as it shows. A QProgressBar
// underneath, so assistive tools read it as one, with its value. The owner names it.
class ProgressTrack : public QProgressBar {
    Q_OBJECT

public:
    // Starts busy.
    explicit ProgressTrack(QWidget* parent = nullptr);

    // Sliding: the amount of work is not known.
    void showBusy();
    // `done` of `total` filled (a total below 1 counts as 1). Totals beyond an int, the bytes
    // of a large download, are scaled down with their count.
    void showCount(qint64 done, qint64 total);
    bool isBusy() const { return maximum() == 0; }
    // The filled share, 0 … 1; 0 while busy.
    qreal fraction() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followRange();

    QVariantAnimation m_slide;
};

} // namespace plodwise
