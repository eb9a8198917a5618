#pragma once

#include <QPixmap>
#include <QWidget>

namespace plodwise {

// The back layer of the home screen's body: two soft coloured glows on the page colour, a
// blue one reaching beyond the top-left corner and a violet one beyond the bottom-right. It
// ignores the pointer and never changes, so it is drawn once per size into a picture that
// scrolling, hovering and the confetti only copy from. The body's content is laid over it.
class AmbientBackground : public QWidget {
    Q_OBJECT

public:
    explicit AmbientBackground(QWidget* parent = nullptr);

    // How much of a flat disc of `radius` is left `distance` from its centre after a Gaussian
    // blur of `sigma`: 1 deep inside a large disc, 0 far outside.
    static qreal blurredDisc(qreal radius, qreal sigma, qreal distance);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The boxes of the two circles before blurring, in this widget's coordinates.
    QRectF blueOrb() const;
    QRectF violetOrb() const;
    void render();

    QImage m_glows;  // at a quarter of the size, on the page colour
    QPixmap m_cache; // the glows at full size, for frames that only copy
};

} // namespace plodwise
