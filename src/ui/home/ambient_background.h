#pragma once

#include <QImage>
#include <QWidget>
#include <vector>

namespace plodwise {

// The back layer of the home screen's body: two soft coloured glows on the page colour, a
// blue one reaching beyond the top-left corner and a violet one beyond the bottom-right. It
// ignores the pointer and never changes, so the glows are drawn once per size, at a quarter
// of it; every frame scales the part it shows up from that small picture.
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

    // The glows for a body of `pixels` device pixels, as an RGB32 picture of a quarter of that
    // (rounded up). Virtual so that a picture with sharp detail can stand in for them.
    virtual QImage paintGlows(QSize pixels, qreal dpr) const;

private:
    // The boxes of the two circles before blurring, in this widget's coordinates.
    QRectF blueOrb() const;
    QRectF violetOrb() const;
    void render();

    QImage m_glows;               // at a quarter of the size, on the page colour
    QSize m_pixels;               // the body's size in device pixels that m_glows is for
    QSize m_size;                 // and in this widget's coordinates
    qreal m_dpr = 0;              // and the device pixel ratio
    QImage m_strip;               // a few rows at full size, refilled for each part drawn
    std::vector<quint64> m_blend; // one row of m_glows blended between two of its rows
};

} // namespace plodwise
