#pragma once

#include "kit/overlay_host.h"

#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <vector>

namespace plodwise {

// One piece of confetti, drawn once when the celebration starts.
struct ConfettiPiece {
    int colour = 0;      // index into theme::confettiColours
    double x = 0;        // start position, fraction of the width
    double drift = 0;    // horizontal travel over the fall, pixels (−120 … 120)
    double spin = 0;     // turns over the fall, either way (1 … 3)
    double duration = 0; // seconds the fall takes (1.6 … 3.2)
    double delay = 0;    // seconds before it starts (0 … 0.25)
    double width = 0;    // pixels (5 … 11)
    double height = 0;   // pixels (10 … 18)
};

// Where and how a piece is drawn at one moment.
struct ConfettiPose {
    bool visible = false;
    QRectF rect;      // unrotated rectangle; rotated about its centre by `angle`
    double angle = 0; // radians
    double opacity = 0;
};

// The celebration drawn over the home screen when the day becomes complete: 60 pieces fall
// from just above the top edge to just below the bottom one. Takes no pointer input.
class ConfettiOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int pieceCount = 60;
    // Seconds of motion the animation covers, whatever its real duration.
    static constexpr double motionSeconds = 3.6;

    // Starts at once with pieces from an unseeded generator; `onDone` runs when it ends.
    explicit ConfettiOverlay(std::function<void()> onDone, QWidget* parent = nullptr);
    // With given pieces and a real duration in milliseconds (for tests and previews).
    ConfettiOverlay(std::function<void()> onDone, std::vector<ConfettiPiece> pieces, int durationMs,
                    QWidget* parent = nullptr);

    // Adds a confetti overlay to `overlay` as a click-through layer over the whole window,
    // closes that layer when the animation ends and then runs `onDone`.
    static LayerHandle launch(OverlayHost* overlay, std::function<void()> onDone = {});
    // The same with an overlay made by the caller; its own done action is replaced.
    static LayerHandle launch(OverlayHost* overlay, ConfettiOverlay* confetti,
                              std::function<void()> onDone);

    // Makes the 60 pieces, drawing from `uniform` (values in [0, 1)) per piece in the order
    // x, drift, spin magnitude, spin sign, duration, delay, width, height.
    static std::vector<ConfettiPiece> makePieces(const std::function<double()>& uniform);
    // The pose of `piece` at `seconds` after the start, over an area of `area`.
    static ConfettiPose poseAt(const ConfettiPiece& piece, double seconds, QSizeF area);

    // Draws every piece as it stands at `seconds`, over this widget's size.
    void paintAt(QPainter& painter, double seconds) const;

    const std::vector<ConfettiPiece>& pieces() const { return m_pieces; }
    double elapsedSeconds() const { return m_progress * motionSeconds; }
    bool isDone() const { return m_done; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_onDone;
    std::vector<ConfettiPiece> m_pieces;
    QVariantAnimation m_animation;
    double m_progress = 0;
    bool m_done = false;
};

} // namespace plodwise
