/*
 * Turns a configuration file's text into command-line arguments and splices them into the real
 * arguments, ahead of the command line's own. expandConfigFiles reads each file named by --config
 * and hands its text to configArguments, which yields one "--name=value" argument per line. Any
 * failure stops the whole expansion, with a message in `error`.
 */
#include "config_file.h"

#include <QFile>
#include <QRegularExpression>

namespace plodwise::server {

std::optional<QStringList> configArguments(const QString& text, QString* error) {
    // A name is lower-case letters, digits and dashes and cannot start with a dash. Spaces around
    // the equals sign are dropped, and the value runs to the end of the trimmed line.
    static const QRegularExpression line(QStringLiteral("^([a-z0-9][a-z0-9-]*)\\s*=\\s*(.*)$"));
    QStringList arguments;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString content = lines[i].trimmed();
        if (content.isEmpty() || content.startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch match = line.match(content);
        const QString name = match.captured(1);
        // A line that fails the pattern, or names config, help or version, fails the whole text.
        // The message counts lines from 1 and quotes at most 80 characters of the line.
        if (!match.hasMatch() || name == QLatin1String("config") || name == QLatin1String("help") ||
            name == QLatin1String("version")) {
            *error = QStringLiteral("line %1: %2 is no \"option = value\"")
                         .arg(i + 1)
                         .arg(content.left(80));
            return std::nullopt;
        }
        QString value = match.captured(2);
        // Only one pair of quotes spanning the whole value is removed: `"a b"` gives `a b`, while
        // a lone `"` stays as it is.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
            value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        // One argument with its value, so a value that starts with a dash stays a value.
        arguments << QStringLiteral("--%1=%2").arg(name, value);
    }
    return arguments;
}

std::optional<QStringList> expandConfigFiles(const QStringList& arguments, QString* error) {
    if (arguments.isEmpty())
        return arguments;
    QStringList fromFiles;
    QStringList rest{arguments.first()};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString path;
        if (arguments[i] == QLatin1String("--config")) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("--config needs a file");
                return std::nullopt;
            }
            path = arguments[++i];
        } else if (arguments[i].startsWith(QLatin1String("--config="))) {
            // Nine characters are cut: `--config=/etc/x.conf` leaves `/etc/x.conf`.
            path = arguments[i].mid(9);
        } else {
            rest << arguments[i];
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            *error = QStringLiteral("--config: cannot read %1: %2").arg(path, file.errorString());
            return std::nullopt;
        }
        QString why;
        const auto options = configArguments(QString::fromUtf8(file.readAll()), &why);
        if (!options) {
            *error = QStringLiteral("%1: %2").arg(path, why);
            return std::nullopt;
        }
        fromFiles << *options;
    }
    // For example, [prog, --listen=a, --config, f], with f holding `database = x`, becomes [prog,
    // --database=x, --listen=a].
    return QStringList{rest.first()} + fromFiles + rest.mid(1);
}

} // namespace plodwise::server
