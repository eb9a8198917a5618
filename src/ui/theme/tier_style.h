#pragma once

#include <QColor>
#include <QStringView>

namespace plodwise {

// Colours of the motivation pill for one progress tier.
struct TierStyle {
    QColor background; // pill fill
    QColor border;     // 1 px outline
    QColor foreground; // pill text
};

// The style of a tier name ("go", "first", "build", "stride", "half", "close", "done");
// any other name, "start" and the empty name included, gets the neutral grey style.
TierStyle tierStyle(QStringView tier);

} // namespace plodwise
