#pragma once

#include "models/device.h"
#include "platform/clock.h"

#include <QList>
#include <QString>

namespace plodwise {

// What the devices dialog shows of each installation, without a widget.

enum class DeviceKind { computer, phone, tablet };

// "mobile" and "phone" (any letter case) are phones, "tablet" a tablet, anything else a computer.
DeviceKind deviceKind(const std::optional<QString>& deviceType);

// This installation first; the others by their latest sign-in, newest first, those that never
// said when last.
QList<DeviceItem> orderDevices(QList<DeviceItem> devices);

// "{browser} on {os}", with the unknown texts for what the server left out.
QString deviceMainLine(const DeviceItem& device);
// The place (city, else country) and when it signed in, joined by " · "; "—" when neither.
QString deviceSubLine(const DeviceItem& device, const Clock& clock);
// "just now", "{n}m ago", "{n}h ago", "{n}d ago", else the date in the interface's locale.
// A time slightly ahead of this machine's clock counts as just now; the date is the clock's.
QString lastActive(qint64 lastLoginAtMs, const Clock& clock);

} // namespace plodwise
