#pragma once

#include <QObject>
#include <QString>

namespace plodwise {

// The interface language. Its value starts as the language loaded at start-up.
class LocaleController : public QObject {
    Q_OBJECT

public:
    LocaleController();

    const QString& code() const { return m_code; }

    // Loads the table first, then stores the choice, then publishes it, so nothing is drawn
    // with the new code and the old texts. Nothing for an unsupported or the current code.
    void set(const QString& code);

signals:
    void changed(const QString& code);

private:
    QString m_code;
};

} // namespace plodwise
