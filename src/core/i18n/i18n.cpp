/*
 * Keeps the interface language as one process-wide table. A fixed list of six languages maps each
 * code to its date locale and its menu labels. loadFile reads a JSON file, flattens its nested
 * objects into dotted keys, and replaces the current table only after all of that succeeds, so a
 * failed read leaves the previous language in place. t looks keys up in that table and fills
 * {name} placeholders with a hand-written scan. load only picks the resource path for a code,
 * falling back to "en".
 */
#include "i18n/i18n.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace plodwise {
namespace {

struct Language {
    const char* code;
    const char* intlLocale;
    const char* shortLabel;
    const char* nativeName;
};

// The order of this array is the order supportedCodes returns and supportedLocales follows.
constexpr Language kLanguages[] = {
    {"en", "en", "EN", "English"}, {"zh", "zh_CN", "中", "中文"},
    {"es", "es", "ES", "Español"}, {"pt", "pt_BR", "PT", "Português"},
    {"ja", "ja", "日", "日本語"},  {"ko", "ko", "한", "한국어"},
};

const Language* find(const QString& code) {
    for (const Language& lang : kLanguages) {
        if (code == QLatin1String(lang.code))
            return &lang;
    }
    return nullptr;
}

// Before any load, the table has code "en" and no texts, so t returns every key unchanged and
// intlLocale still finds a language.
struct Table {
    QString code = QStringLiteral("en");
    // Dotted key → text. Members whose names hold a "." cannot be reached by a dotted key and
    // are left out, so a lookup here equals walking the nested objects.
    QHash<QString, QString> texts;
};

Table& current() {
    static Table table;
    return table;
}

// Only strings and nested objects are kept; numbers, booleans, arrays and nulls give no key. The
// top level is called with an empty prefix, so its keys carry no leading dot.
void flatten(const QJsonObject& obj, const QString& prefix, QHash<QString, QString>& out) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        if (it.key().contains(QLatin1Char('.')))
            continue;
        const QString key = prefix.isEmpty() ? it.key() : prefix + QLatin1Char('.') + it.key();
        if (it->isObject())
            flatten(it->toObject(), key, out);
        else if (it->isString())
            out.insert(key, it->toString());
    }
}

} // namespace

const QStringList& I18n::supportedCodes() {
    static const QStringList codes = [] {
        QStringList out;
        for (const Language& lang : kLanguages)
            out.append(QLatin1String(lang.code));
        return out;
    }();
    return codes;
}

QList<QLocale> I18n::supportedLocales() {
    QList<QLocale> out;
    for (const Language& lang : kLanguages)
        out.append(QLocale(QLatin1String(lang.intlLocale)));
    return out;
}

bool I18n::isSupported(const QString& code) {
    return find(code) != nullptr;
}

QString I18n::resolveInitial(const std::optional<QString>& stored, const QLocale& system) {
    if (stored && isSupported(*stored))
        return *stored;
    // Only the language part of the system locale is used, so Portuguese of Portugal yields "pt"
    // just as Brazilian Portuguese does.
    const QString language = QLocale::languageToCode(system.language()).toLower();
    if (isSupported(language))
        return language;
    return QStringLiteral("en");
}

void I18n::load(const QString& code) {
    const QString chosen = isSupported(code) ? code : QStringLiteral("en");
    loadFile(chosen, QStringLiteral(":/i18n/%1.json").arg(chosen));
}

bool I18n::loadFile(const QString& code, const QString& path) {
    if (!isSupported(code))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return false;
    // The table is built locally and swapped in last, so every early return above leaves current()
    // untouched.
    Table table{code, {}};
    flatten(doc.object(), QString(), table.texts);
    current() = std::move(table);
    return true;
}

QString I18n::t(const QString& key, const QVariantHash& params) {
    const auto it = current().texts.constFind(key);
    if (it == current().texts.constEnd())
        return key;
    if (params.isEmpty())
        return *it;
    // A plain scan for {name}: the program's first screen needs no regular expression engine.
    const QString& text = *it;
    const auto isNameChar = [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
               c == u'_';
    };
    QString out;
    qsizetype done = 0;
    // Each '{' is tried in turn. A placeholder that is malformed or whose name is not in params
    // stays in the text as typed. Example: "{n} min" with n=3 yields "3" plus the tail " min",
    // giving "3 min". Setting open to end resumes the search after the '}', and the substituted
    // value is never rescanned.
    for (qsizetype open = text.indexOf(u'{'); open >= 0; open = text.indexOf(u'{', open + 1)) {
        qsizetype end = open + 1;
        while (end < text.size() && isNameChar(text[end]))
            ++end;
        // "{}" and an unclosed '{' are skipped. For "{{n}}" with n=3, the first '{' fails here,
        // the second matches, and the result is "{3}".
        if (end == open + 1 || end >= text.size() || text[end] != u'}')
            continue;
        const auto value = params.constFind(text.mid(open + 1, end - open - 1));
        if (value == params.constEnd())
            continue;
        out += QStringView(text).mid(done, open - done);
        out += value->toString();
        done = end + 1;
        open = end;
    }
    out += QStringView(text).mid(done);
    return out;
}

QString I18n::code() {
    return current().code;
}

QString I18n::intlLocale() {
    // find cannot return null here: the code only ever comes from the "en" default or from
    // loadFile, which accepts supported codes alone.
    return QLatin1String(find(current().code)->intlLocale);
}

QLocale I18n::locale() {
    return QLocale(intlLocale());
}

QString I18n::shortLabel(const QString& code) {
    const Language* lang = find(code);
    // An unknown code is shown upper-cased in the pill and as typed in the menu.
    return lang ? QString::fromUtf8(lang->shortLabel) : code.toUpper();
}

QString I18n::nativeName(const QString& code) {
    const Language* lang = find(code);
    return lang ? QString::fromUtf8(lang->nativeName) : code;
}

} // namespace plodwise
