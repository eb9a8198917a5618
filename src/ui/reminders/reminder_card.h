#pragma once

#include "kit/overlay_host.h"
#include "theme/metrics.h"

#include <QPixmap>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QGraphicsOpacityEffect;

namespace plodwise {

class IconButton;

// The card bell's angle in degrees at a point of its 1,700 ms cycle (0…1): a swing that dies
// away over the first 58 % of the cycle, then rest.
qreal cardBellAngle(qreal cycleProgress);

// Where the card is drawn for a slide value `v` (0 hidden, 1 in place): pushed right by
// `shift` pixels and drawn at `opacity`.
struct SlidePose {
    qreal shift = 0;
    qreal opacity = 1;
};
SlidePose cardSlidePose(qreal v);

// The durations of a card; tests shorten them.
struct ReminderCardTiming {
    int slideInMs = theme::reminderCardSlideIn;
    int slideOutMs = theme::reminderCardSlideOut;
    int visibleMs = theme::reminderCardVisible;
    int lingerMs = theme::reminderCardLinger;
};

// A ringing reminder inside the window: a card that slides in at the bottom right with the
// program's logo, the reminder's title and body beside a green bar, and an amber bell that
// swings. It closes itself after a while unless the pointer rests on it; a tap on the message
// brings the window to the front. Closing it does not silence the reminder.
class ReminderCard : public QWidget {
    Q_OBJECT

public:
    ReminderCard(const QString& title, const QString& body, ReminderCardTiming timing = {},
                 QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString body() const { return m_body; }
    // 0 hidden … 1 in place.
    qreal slide() const { return m_slide; }
    bool isClosing() const { return m_closing; }
    bool autoClosePending() const { return m_autoClose.isActive(); }
    int autoCloseInterval() const { return m_autoClose.interval(); }
    IconButton* closeButton() const { return m_close; }
    // The message row: pressing it brings the window forward.
    QAbstractButton* messageButton() const { return m_message; }

    // Slides out, then emits gone(). Safe to call more than once.
    void close();

    QSize sizeHint() const override;

signals:
    void slideChanged();
    void tapped();
    void gone();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Lines {
        QStringList title;
        QString body;
        int width = 0;  // of the text column
        int height = 0; // of the title and body together
    };
    Lines layOutText(int textWidth) const;
    QRect messageRect() const;
    QRect bellBoxRect() const;
    void renderCache();

    QString m_title;
    QString m_body;
    ReminderCardTiming m_timing;
    Lines m_lines;
    QVariantAnimation m_slideAnimation;
    QVariantAnimation m_ring;
    QTimer m_autoClose;
    qreal m_slide = 0;
    bool m_closing = false;
    IconButton* m_close = nullptr;
    QAbstractButton* m_message = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    QPixmap m_cache;
};

// Shows a reminder card in the overlay of the window that holds `anyWidgetInWindow`, 12 px from
// its bottom-right corner, above what is there (several cards share the spot, the newest on
// top). A tap on its message runs `bringToFront` (by default: the window comes to the front).
LayerHandle showReminderToast(QWidget* anyWidgetInWindow, const QString& title, const QString& body,
                              ReminderCardTiming timing = {},
                              std::function<void()> bringToFront = {});

} // namespace plodwise
