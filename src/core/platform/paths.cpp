#include "platform/paths.h"

#include <QStandardPaths>

namespace plodwise {

StorePaths defaultStorePaths() {
    const QString appData = qEnvironmentVariable("APPDATA");
    const QString durableBase =
        appData.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                          : appData;
    return {
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/Plodwise/preferences.json"),
        durableBase.isEmpty() ? QString() : durableBase + QStringLiteral("/Plodwise"),
    };
}

} // namespace plodwise
