#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariantHash>
#include <optional>

namespace plodwise {

// The interface language: the current translation table and key lookup. Process-wide, used
// from the user-interface thread only.
class I18n {
public:
    // "en", "zh", "es", "pt", "ja", "ko": the order of the language menu.
    static const QStringList& supportedCodes();
    static QList<QLocale> supportedLocales();
    static bool isSupported(const QString& code);

    // The stored choice when it is supported, else the system's language when supported,
    // else "en".
    static QString resolveInitial(const std::optional<QString>& stored, const QLocale& system);

    // Loads the table of the code ("en" for an unsupported one). A table that cannot be read
    // changes nothing: the previous table and code stay.
    static void load(const QString& code);
    // Loads the table of a supported code from a file; false (and nothing changed) when it
    // cannot be read or is not a JSON object.
    static bool loadFile(const QString& code, const QString& path);

    // The text of a dotted key, with {name} placeholders filled from params; the key itself
    // when the table has no text for it.
    static QString t(const QString& key, const QVariantHash& params = {});

    // The code of the table last loaded; "en" before any.
    static QString code();
    // The locale dates are formatted in ("en", "zh_CN", "es", "pt_BR", "ja", "ko").
    static QString intlLocale();
    static QLocale locale();

    // What the language pill and its menu show for a code.
    static QString shortLabel(const QString& code);
    static QString nativeName(const QString& code);
};

} // namespace plodwise
