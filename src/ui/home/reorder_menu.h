#pragma once

#include "kit/overlay_host.h"

#include <QStringList>
#include <functional>

class QWidget;

namespace plodwise {

// The reorder menu of a task row, as a popover whose top-left corner lies 30 px below the
// handle's: one item per move of `choices` ("top", "up", "down", "bottom"), each an icon and
// its label. Choosing one calls `onChoose` with it; dismissing it does nothing.
LayerHandle openReorderMenuAt(QWidget* handle, const QStringList& choices,
                              std::function<void(const QString&)> onChoose);

// The overlay key of the open reorder menu.
QString reorderMenuKey();

} // namespace plodwise
