#pragma once

#include <QProgressBar>
#include <QVariantAnimation>

namespace plodwise {

// The rounded track of a transfer, filled blue to indigo up to its value; with no maximum
// (range 0 … 0) a short piece slides along it for as long as it shows. A QProgressBar
// underneath, so assistive tools read it as one, with its value.
class TransferProgress : public QProgressBar {
    Q_OBJECT

public:
    explicit TransferProgress(QWidget* parent = nullptr);

    // Sliding: the amount of work is not known.
    void showBusy();
    // `done` of `total` filled.
    void showCount(int done, int total);
    bool isBusy() const { return maximum() == 0; }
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
