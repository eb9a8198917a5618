#pragma once

#include "kit/overlay_host.h"
#include "theme/palette.h"

#include <QPixmap>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

namespace plodwise {

class ToastHost;

// Short transient messages, stacked at the bottom centre of the window. They take no pointer
// input; each stays for a fixed time and leaves on its own schedule.
class AppToast {
public:
    // Shows `message` on the overlay of the window that holds `anyWidgetInWindow`.
    static void show(QWidget* anyWidgetInWindow, const QString& message);
    // The same on a given overlay.
    static void showOnOverlay(OverlayHost* overlay, const QString& message);
    // The overlay's toast stack, created (as a click-through layer) on first use.
    static ToastHost* hostOn(OverlayHost* overlay);
};

struct ToastTiming {
    int visibleMs = theme::toastVisibleDuration; // from being added until it starts leaving
    int fadeMs = theme::toastFadeDuration;       // each of the fade and rise in and out
};

// One toast: a rounded dark box that fades in while rising into place, and back out.
class ToastPill : public QWidget {
    Q_OBJECT
public:
    ToastPill(const QString& message, int fadeMs, QWidget* parent);

    QString message() const { return m_message; }
    bool isLeaving() const { return m_leaving; }
    // 0 while hidden, 1 when fully in place.
    qreal presence() const { return m_presence; }
    // The box itself, without the room kept around it for the shadow.
    QSize boxSize(int maxWidth) const;
    static int shadowMargin() { return theme::toastShadowRadius; }

    void leave();

signals:
    void presenceChanged();
    void gone();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void renderCache();

    QString m_message;
    QVariantAnimation m_animation;
    qreal m_presence = 0;
    bool m_leaving = false;
    QPixmap m_cache;
    mutable int m_boxWidthLimit = -1;
    mutable QSize m_box;
};

// The column of toasts of one overlay, oldest at the top, newest at the bottom.
class ToastHost : public QWidget {
    Q_OBJECT
public:
    explicit ToastHost(QWidget* parent = nullptr);

    void add(const QString& message);
    // Applies to toasts added afterwards.
    void setTiming(ToastTiming timing) { m_timing = timing; }
    // Oldest first.
    QList<ToastPill*> toasts() const { return m_toasts; }
    // Where a toast's box sits, in this widget's coordinates, risen fully into place.
    QRect restingBox(const ToastPill* toast) const;

    static QString layerKey() { return QStringLiteral("plodwise.toasts"); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void remove(ToastPill* toast);
    void relayout();

    QList<ToastPill*> m_toasts;
    ToastTiming m_timing;
};

} // namespace plodwise
