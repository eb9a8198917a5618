/*
 * Plays a confetti fall once. A 0-to-1 animation, scaled to motionSeconds, sets the time at which
 * every piece's pose is drawn. When the animation finishes the overlay marks itself done, stops
 * painting and runs its done action. launch sets that action to close the layer and then run the
 * caller's. makePieces and poseAt take their random values and their time from the caller, so both
 * can be fixed.
 */
#include "kit/confetti_overlay.h"

#include "theme/palette.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QtMath>

#include <iterator>

namespace plodwise {

ConfettiOverlay::ConfettiOverlay(std::function<void()> onDone, QWidget* parent)
    : ConfettiOverlay(std::move(onDone),
                      makePieces([] { return QRandomGenerator::global()->generateDouble(); }),
                      theme::confettiDuration, parent) {}

ConfettiOverlay::ConfettiOverlay(std::function<void()> onDone, std::vector<ConfettiPiece> pieces,
                                 int durationMs, QWidget* parent)
    : QWidget(parent)
    , m_onDone(std::move(onDone))
    , m_pieces(std::move(pieces)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    m_animation.setDuration(durationMs);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toDouble();
        update();
    });
    connect(&m_animation, &QAbstractAnimation::finished, this, [this] {
        // Marked done before the callback, so any later paint draws nothing. The callback runs
        // from a local copy, which stays valid even if the overlay and its m_onDone are deleted.
        m_done = true;
        update();
        // The callback may delete this overlay.
        if (auto done = m_onDone)
            done();
    });
    m_animation.start();
}

LayerHandle ConfettiOverlay::launch(OverlayHost* overlay, std::function<void()> onDone) {
    if (!overlay)
        return {};
    // Made with no done action, since the launch below replaces it anyway.
    return launch(overlay, new ConfettiOverlay(nullptr), std::move(onDone));
}

LayerHandle ConfettiOverlay::launch(OverlayHost* overlay, ConfettiOverlay* confetti,
                                    std::function<void()> onDone) {
    if (!overlay) {
        // The overlay passed in is owned here, so without an overlay to hold it, it is deleted.
        delete confetti;
        return {};
    }
    const LayerHandle layer = overlay->addLayer(confetti, LayerOptions::passive());
    // The layer is closed first, then the caller's action runs if there is one.
    confetti->m_onDone = [layer, onDone = std::move(onDone)] {
        layer.close();
        if (onDone)
            onDone();
    };
    return layer;
}

std::vector<ConfettiPiece> ConfettiOverlay::makePieces(const std::function<double()>& uniform) {
    std::vector<ConfettiPiece> pieces;
    pieces.reserve(pieceCount);
    const int colours = int(std::size(theme::confettiColours));
    for (int i = 0; i < pieceCount; ++i) {
        ConfettiPiece p;
        // Colours cycle by index rather than at random: with 5 colours, piece 7 gets colour 2.
        // Each piece draws eight values from `uniform`.
        p.colour = i % colours;
        p.x = uniform();
        p.drift = (uniform() - 0.5) * 240;
        const double turns = uniform() * 2 + 1;
        p.spin = turns * (uniform() < 0.5 ? -1 : 1);
        p.duration = uniform() * 1.6 + 1.6;
        p.delay = uniform() * 0.25;
        p.width = uniform() * 6 + 5;
        p.height = uniform() * 8 + 10;
        pieces.push_back(p);
    }
    return pieces;
}

ConfettiPose ConfettiOverlay::poseAt(const ConfettiPiece& piece, double seconds, QSizeF area) {
    // Example: delay 0.2 and duration 2.0 at 1.2 s give p = 0.5. Before the delay p is 0 and the
    // piece is hidden; past its end p stays at 1. The longest piece ends by 0.25 + 3.2 = 3.45 s,
    // within the 3.6 s of motion.
    const double p = qBound(0.0, (seconds - piece.delay) / piece.duration, 1.0);
    ConfettiPose pose;
    if (p <= 0)
        return pose;
    pose.visible = true;
    const double left = piece.x * area.width() + piece.drift * p;
    // The top moves from -16 at p = 0 to 1.05 times the height at p = 1. With height 600 at p =
    // 0.5 it is 646 × 0.5 − 16 = 307.
    const double top = (area.height() * 1.05 + 16) * p - 16;
    pose.rect = QRectF(left, top, piece.width, piece.height);
    pose.angle = piece.spin * 2 * M_PI * p;
    // Fades to half opacity by the end of the fall.
    pose.opacity = 1 - 0.5 * p;
    return pose;
}

void ConfettiOverlay::paintAt(QPainter& painter, double seconds) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QSizeF area = size();
    for (const ConfettiPiece& piece : m_pieces) {
        const ConfettiPose pose = poseAt(piece, seconds, area);
        if (!pose.visible)
            continue;
        painter.save();
        // The painter is moved to the centre and rotated there, so the rect drawn around the
        // origin spins in place.
        painter.translate(pose.rect.center());
        painter.rotate(qRadiansToDegrees(pose.angle));
        painter.setOpacity(pose.opacity);
        painter.setBrush(theme::confettiColours[piece.colour]);
        const QSizeF s = pose.rect.size();
        painter.drawRoundedRect(QRectF(QPointF(-s.width() / 2, -s.height() / 2), s), 2, 2);
        painter.restore();
    }
    painter.restore();
}

void ConfettiOverlay::paintEvent(QPaintEvent*) {
    // Once done, the last frame is left blank.
    if (m_done)
        return;
    QPainter painter(this);
    paintAt(painter, elapsedSeconds());
}

} // namespace plodwise
