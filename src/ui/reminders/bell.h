#pragma once

#include "kit/hover_button.h"

#include <QPixmap>
#include <QVariantAnimation>

namespace plodwise {

// The reminder bell of a task row: amber and filled when the task has a reminder (its time in
// small amber text under the button), a slashed grey outline otherwise; it shakes while the
// task rings. A tap reports the bell's rectangle in window coordinates.
class Bell : public HoverButton {
    Q_OBJECT

public:
    // The button's box; the time label hangs below it.
    static constexpr int kButtonSize = 28;
    static constexpr int kIconSize = 16;
    // The time label's baseline box starts this far below the bell's top.
    static constexpr int kLabelTop = 25;
    static constexpr int kLabelHeight = 12;
    // Side room, so that the time label is not cut off.
    static constexpr int kSideRoom = 5;
    static constexpr int kWidth = kButtonSize + 2 * kSideRoom;
    static constexpr int kHeight = kLabelTop + kLabelHeight;
    // One shake, repeated while ringing.
    static constexpr int kShakeDuration = 950;

    explicit Bell(QWidget* parent = nullptr);

    // active: a reminder is set or the task rings; label: the reminder's time or empty.
    void setState(bool active, bool ringing, const QString& label);
    bool isActive() const { return m_active; }
    bool isRinging() const { return m_ringing; }
    QString label() const { return m_label; }
    // The shake's angle now, in radians (0 at rest).
    qreal shakeAngle() const { return m_angle; }
    bool isShaking() const { return m_shake.state() == QAbstractAnimation::Running; }
    // The bell's button box with its time label, when it shows one, in window coordinates;
    // empty at the origin before it is laid out.
    QRect windowRect() const;

    // The angle of the shake at a point of its cycle (0 … 1), in radians.
    static qreal shakeAngleAt(qreal progress);

signals:
    void tapped(const QRect& bellRectInWindow);

protected:
    QRectF bodyRect() const override;
    qreal bodyRadius() const override { return 6; }
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap glow(qreal dpr) const;

    QVariantAnimation m_shake;
    qreal m_angle = 0;
    bool m_active = false;
    bool m_ringing = false;
    QString m_label;
};

} // namespace plodwise
