#pragma once

#include "kit/hover_button.h"
#include "kit/overlay_host.h"
#include "models/device.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QWidget>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace plodwise {

class AppState;

// A device's sign-out button: outlined with red text; "…" while its sign-out runs; faded and
// deaf while any sign-out runs.
class RevokeButton : public HoverButton {
    Q_OBJECT

public:
    explicit RevokeButton(QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    QSize sizeHint() const override;

protected:
    QRectF bodyRect() const override;
    qreal bodyRadius() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_busy = false;
};

// One installation: its icon, what it runs on, where and when it last signed in, and either
// the badge of this device or a sign-out button.
class DeviceCard : public QFrame {
    Q_OBJECT

public:
    DeviceCard(const DeviceItem& device, const QString& subLine, QWidget* parent = nullptr);
    const DeviceItem& device() const { return m_device; }
    QString mainLine() const;
    QString subLine() const;
    // Nothing for this installation.
    RevokeButton* revokeButton() const { return m_revoke; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DeviceItem m_device;
    QLabel* m_main;
    QLabel* m_sub;
    RevokeButton* m_revoke = nullptr;
};

// The installations signed in to the account, this one first; any other can be signed out.
class DevicesDialog : public QWidget {
    Q_OBJECT

public:
    explicit DevicesDialog(AppState& app, QWidget* parent = nullptr);

    void setLayer(LayerHandle layer) { m_layer = layer; }
    // "loading", "error", "empty" or "list".
    QString shownState() const;
    QString stateText() const;
    QList<DeviceCard*> cards() const;
    std::optional<QString> signingOut() const { return m_signingOut; }

    void load();
    void revoke(const DeviceItem& device);

signals:
    // A load ended (with a list or a failure).
    void loaded();

private:
    QCoro::Task<void> runLoad();
    QCoro::Task<void> runRevoke(DeviceItem device);
    void rebuild();

    AppState& m_app;
    LayerHandle m_layer;
    std::optional<QList<DeviceItem>> m_devices;
    bool m_loading = true;
    bool m_loadFailed = false;
    std::optional<QString> m_signingOut;
    QLabel* m_state;
    QScrollArea* m_scroll;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
};

DevicesDialog* showDevicesDialog(QWidget* anyWidget, AppState& app);

} // namespace plodwise
