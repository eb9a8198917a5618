/*
 * Builds, once per interface language, the case-insensitive regular expressions that quick-add
 * parsing matches against a line. build reads the language's "quickAdd.words" templates from the
 * bundled translation table, and localeData reads weekday names, month names, short-date patterns
 * and the first weekday from ICU. Compiler turns each top-level alternative of each template into
 * its own Pattern, wrapped in word-edge checks, and records which Slot each capture group holds.
 * Entries that are missing or do not compile are listed in Grammar::problems and skipped, so they
 * do not stop the build. grammarFor caches each Grammar, so the ICU and regex work happens only on
 * first use.
 */
#include "logic/quick_add_grammar.h"

#include "i18n/i18n.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <map>
#include <memory>

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>

namespace plodwise::quickadd {
namespace {

// A part must stand apart from the words around it in scripts that separate words, so "Sun"
// is not found in "Sunday", nor "Monday" in "Monday.com"; in Chinese and Japanese, which do
// not separate words, it need not. Korean particles attach to the word before them.
const QString kWordChar =
    QStringLiteral(R"((?:(?![\p{Han}\p{Hiragana}\p{Katakana}])[\p{L}\p{N}]))");
// Characters that glue words into one token: dot, hyphen, underscore, slash, at sign and
// apostrophes. A part next to a joiner that is followed by a word character counts as touching
// that word.
const QString kJoiner = QStringLiteral(R"([.\-_/@'’])");
// A part may start only where neither a word character nor a word character plus one joiner comes
// before it. The second branch lets a part that begins with a non-word character start anywhere; a
// Han character is not a word character, but a digit is. The edge holds no capturing groups.
const QString kLeftEdge = QStringLiteral("(?:(?<!%1)(?<!%1%2)|(?!%1))").arg(kWordChar, kJoiner);
// Mirrors the left edge: after the part there may be no word character and no joiner followed by
// one, so "Monday" fails before ".com". A part that ends in a non-word character may end anywhere,
// and between two Hangul letters the edge holds so that a Korean particle can follow directly.
const QString kRightEdge =
    QStringLiteral(R"((?:(?!%1)(?!%2%1)|(?<!%1)|(?<=\p{Hangul})(?=\p{Hangul})))")
        .arg(kWordChar, kJoiner);

// Templates match in any letter case, with Unicode-aware character classes.
constexpr auto kOptions =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

struct Entry {
    Rule rule;
    const char* key;
};

// Ties each Rule to its key in the words table. build walks this array in order, which is why
// Grammar::patterns come out in Rule order.
constexpr Entry kEntries[] = {
    {Rule::keep, "keep"},
    {Rule::today, "today"},
    {Rule::tomorrow, "tomorrow"},
    {Rule::dayAfterTomorrow, "dayAfterTomorrow"},
    {Rule::weekday, "weekday"},
    {Rule::nextWeekday, "nextWeekday"},
    {Rule::inDays, "inDays"},
    {Rule::onDate, "onDate"},
    {Rule::everyDay, "everyDay"},
    {Rule::everyWeekday, "everyWeekday"},
    {Rule::everyWeek, "everyWeek"},
    {Rule::everyWeekdays, "everyWeekdays"},
    {Rule::everyMonth, "everyMonth"},
    {Rule::everyMonthOn, "everyMonthOn"},
    {Rule::noon, "noon"},
    {Rule::midnight, "midnight"},
    {Rule::time, "time"},
    {Rule::timeAm, "timeAm"},
    {Rule::timePm, "timePm"},
    {Rule::count, "count"},
};

// ICU strings are UTF-16 like QString, so the code units carry over one for one.
QString fromIcu(const icu::UnicodeString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// Strips one trailing dot, so an abbreviation written "lun." is also known as "lun".
QString withoutDot(const QString& name) {
    return name.endsWith(QLatin1Char('.')) ? name.chopped(1) : name;
}

// Names in one locale and what they stand for; a name that stands for two things (English
// narrow "T") is dropped, since it could only guess.
class NameSet {
public:
    // Names are compared case-folded. A repeat with the same value is ignored; a repeat with
    // another value marks the name ambiguous for good. The name stays in m_values, so later
    // repeats still see it.
    void add(const QString& name, int value) {
        const QString key = name.toCaseFolded();
        if (key.isEmpty())
            return;
        if (const auto it = m_values.constFind(key); it != m_values.constEnd()) {
            if (*it != value)
                m_ambiguous.insert(key);
            return;
        }
        m_values.insert(key, value);
    }
    // Returns a copy without the ambiguous names; this is the map that Grammar::weekdays and
    // Grammar::months hold.
    QHash<QString, int> values() const {
        QHash<QString, int> out = m_values;
        for (const QString& key : m_ambiguous)
            out.remove(key);
        return out;
    }
    // An alternation of the given names that survived, longest first so that "Monday" is
    // tried before "Mon".
    QString alternation(const QStringList& names) const {
        // Duplicates are removed by exact spelling only, so "Mon" and "mon" may both remain; under
        // case-insensitive matching they match alike.
        QStringList kept;
        for (const QString& name : names) {
            const QString key = name.toCaseFolded();
            if (m_values.contains(key) && !m_ambiguous.contains(key) && !kept.contains(name))
                kept.append(name);
        }
        // Longest first matters because regex alternation takes the first branch that fits, not
        // the longest one.
        std::sort(kept.begin(), kept.end(),
                  [](const QString& a, const QString& b) { return a.size() > b.size(); });
        for (QString& name : kept)
            name = QRegularExpression::escape(name);
        // An empty list becomes "(?!)", which never matches, so a slot whose names are all missing
        // or ambiguous still compiles but finds nothing.
        return kept.isEmpty() ? QStringLiteral("(?!)") : kept.join(QLatin1Char('|'));
    }

private:
    QHash<QString, int> m_values;
    // Keys seen with two different values; they are never cleared.
    QSet<QString> m_ambiguous;
};

// What ICU knows of a locale that the templates use.
struct LocaleData {
    // Each list holds the FORMAT names, then the STANDALONE ones, and may contain duplicates;
    // alternation removes them.
    QStringList wide, abbreviated, narrow, stems; // weekday names by form
    QStringList monthNames;
    NameSet weekdays, months;
    QStringList datePatterns; // ICU patterns of a short date with and without the year
    // Counts 0 = Sunday … 6 = Saturday, and stays at Sunday when ICU gives no calendar for the
    // locale.
    int firstDayOfWeek = 0;
};

// Whatever ICU fails to give stays empty. Name slots then match nothing, and only the ISO form
// remains for dates.
LocaleData localeData(const QString& localeName) {
    LocaleData data;
    const icu::Locale locale(localeName.toLatin1().constData());
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(locale, status);
    if (U_SUCCESS(status)) {
        using Symbols = icu::DateFormatSymbols;
        const auto weekdayForm = [&](Symbols::DtWidthType width, QStringList& out) {
            for (const auto context : {Symbols::FORMAT, Symbols::STANDALONE}) {
                int32_t count = 0;
                const icu::UnicodeString* names = symbols.getWeekdays(count, context, width);
                // ICU counts weekdays from 1 = Sunday; entry 0 is empty.
                for (int32_t i = 1; i < count && i <= 7; ++i) {
                    const QString name = fromIcu(names[i]);
                    out << name;
                    // Stored as i - 1, so Sunday is 0, as Grammar::weekdayOf promises.
                    data.weekdays.add(name, i - 1);
                    // Only abbreviated names get a dotless twin, e.g. "lun." is also known as
                    // "lun".
                    if (width == Symbols::ABBREVIATED && withoutDot(name) != name) {
                        out << withoutDot(name);
                        data.weekdays.add(withoutDot(name), i - 1);
                    }
                }
            }
        };
        weekdayForm(Symbols::WIDE, data.wide);
        weekdayForm(Symbols::ABBREVIATED, data.abbreviated);
        weekdayForm(Symbols::NARROW, data.narrow);
        for (const QString& name : std::as_const(data.wide)) {
            // "segunda-feira" is said "segunda".
            const qsizetype cut = name.indexOf(QRegularExpression(QStringLiteral(R"([\s\-])")));
            // The check cut > 0 keeps the whole name when it has no separator or starts with one,
            // so a stem is never empty. For English "Monday" the stem is the name itself.
            const QString stem = cut > 0 ? name.left(cut) : name;
            data.stems << stem;
            // wide holds the FORMAT names at 0–6 and the STANDALONE ones at 7–13. indexOf finds
            // the first equal name, and % 7 folds either half back to 0 = Sunday; e.g. index 8 → 1
            // = Monday.
            data.weekdays.add(stem, static_cast<int>(data.wide.indexOf(name) % 7));
        }
        for (const auto width : {Symbols::WIDE, Symbols::ABBREVIATED}) {
            for (const auto context : {Symbols::FORMAT, Symbols::STANDALONE}) {
                int32_t count = 0;
                const icu::UnicodeString* names = symbols.getMonths(count, context, width);
                // ICU counts months from 0, so January is stored as 1.
                for (int32_t i = 0; i < count && i < 12; ++i) {
                    const QString name = fromIcu(names[i]);
                    // A dotless copy equal to the name adds nothing to NameSet, since it has the
                    // same value, and alternation drops it as a duplicate.
                    data.monthNames << name << withoutDot(name);
                    data.months.add(name, i + 1);
                    data.months.add(withoutDot(name), i + 1);
                }
            }
        }
    }

    // Reset so that a failure above does not block the date patterns; ICU calls return at once on
    // an already failed status.
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    // Skeletons run from a full month name with a year down to a numeric month and day without
    // one. Each yields the locale's own order and punctuation, and identical results are kept
    // once.
    for (const char16_t* skeleton : {u"yMMMMd", u"yMMMd", u"yMd", u"MMMMd", u"MMMd", u"Md"}) {
        // This also guards against createInstance failing, when generator must not be used. A
        // failure on one skeleton skips every skeleton after it.
        if (U_FAILURE(status))
            break;
        const QString pattern =
            fromIcu(generator->getBestPattern(icu::UnicodeString(skeleton), status));
        if (U_SUCCESS(status) && !data.datePatterns.contains(pattern))
            data.datePatterns << pattern;
    }
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
    if (U_SUCCESS(status))
        data.firstDayOfWeek = (calendar->getFirstDayOfWeek(status) + 6) % 7;
    return data;
}

// Turns templates into regular expressions.
class Compiler {
public:
    // Holds references only, so words and locale must outlive the compiler, as build's locals do.
    Compiler(const QJsonObject& words, const LocaleData& locale)
        : m_words(words)
        , m_locale(locale) {}

    // The expression of a template; the slot of each capture group it opens is appended to
    // `groups`, and a null `groups` opens none (inside a repeated list item).
    QString compile(QStringView text, QList<Slot>* groups, QString* error) {
        // Any text left unread with no error reported is named as unexpected, so a template is
        // accepted only when it is read to its end.
        qsizetype at = 0;
        const QString out = sequence(text, at, QChar(), groups, error);
        if (error->isEmpty() && at < text.size())
            *error = QStringLiteral("unexpected \"%1\"").arg(text[at]);
        return out;
    }

    QString word(const char* key) const { return m_words.value(QLatin1String(key)).toString(); }

private:
    // Recursive descent over one bracket level: literal runs are escaped, and the call returns
    // after consuming `close` or at the end of the text. E.g. "in <n> day[s]" becomes
    // in\s*(\d{1,3})\s*day(?:s)? with one number group.
    QString sequence(QStringView text, qsizetype& at, QChar close, QList<Slot>* groups,
                     QString* error) {
        QString out;
        QString literal;
        const auto flush = [&] {
            out += QRegularExpression::escape(literal);
            literal.clear();
        };
        while (at < text.size() && error->isEmpty()) {
            const QChar c = text[at];
            if (c == close) {
                ++at;
                flush();
                return out;
            }
            // A closing bracket other than the one awaited is an error.
            if (c == QLatin1Char(']') || c == QLatin1Char(')') || c == QLatin1Char('>')) {
                *error = QStringLiteral("unbalanced \"%1\"").arg(c);
                break;
            }
            // Consumed here, so the nested call below starts just after an opening bracket.
            ++at;
            if (c == QLatin1Char('[') || c == QLatin1Char('(')) {
                flush();
                const QChar end = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char(')');
                const QString inner = sequence(text, at, end, groups, error);
                out += QStringLiteral("(?:") + inner + QLatin1Char(')');
                // A "[…]" becomes an optional group; a "(…)" is required.
                if (c == QLatin1Char('['))
                    out += QLatin1Char('?');
            } else if (c == QLatin1Char('|')) {
                flush();
                // Passed through as is; inside a (?:…) group it splits only that group's
                // alternatives.
                out += QLatin1Char('|');
            } else if (c == QLatin1Char('<')) {
                flush();
                // A slot name runs to the next '>', so slot names cannot nest.
                const qsizetype end = text.indexOf(QLatin1Char('>'), at);
                if (end < 0) {
                    *error = QStringLiteral("unclosed \"<\"");
                    break;
                }
                out += slot(text.mid(at, end - at).toString(), groups, error);
                at = end + 1;
            } else if (c.isSpace()) {
                flush();
                // A run of whitespace collapses into one \s*, which also matches nothing, so a
                // template "<h> pm" also reads "7pm".
                while (at < text.size() && text[at].isSpace())
                    ++at;
                out += QStringLiteral(R"(\s*)");
            } else {
                literal += c;
            }
        }
        // The text ended while a bracket was still open.
        if (!close.isNull() && error->isEmpty())
            *error = QStringLiteral("missing \"%1\"").arg(close);
        flush();
        return out;
    }

    // Without a groups list, as in nested entries and weekday list items, the group does not
    // capture. This keeps group numbers in line with the slots recorded for the outer pattern.
    static QString capture(Slot slot, const QString& inner, QList<Slot>* groups) {
        if (!groups)
            return QStringLiteral("(?:") + inner + QLatin1Char(')');
        groups->append(slot);
        return QLatin1Char('(') + inner + QLatin1Char(')');
    }

    QString slot(const QString& name, QList<Slot>* groups, QString* error) {
        if (name == QLatin1String("n"))
            return capture(Slot::number, QStringLiteral(R"(\d{1,3})"), groups);
        if (name == QLatin1String("monthDay"))
            return capture(Slot::monthDay, QStringLiteral(R"(\d{1,2})"), groups);
        if (name == QLatin1String("h"))
            return capture(Slot::hour, QStringLiteral(R"(\d{1,2})"), groups);
        // <mm> takes exactly two digits; <m> takes one or two.
        if (name == QLatin1String("mm"))
            return capture(Slot::minute, QStringLiteral(R"(\d{2})"), groups);
        if (name == QLatin1String("m"))
            return capture(Slot::minute, QStringLiteral(R"(\d{1,2})"), groups);
        if (name == QLatin1String("weekday"))
            return capture(Slot::weekdayName, m_locale.weekdays.alternation(m_locale.wide), groups);
        if (name == QLatin1String("weekdayShort"))
            return capture(Slot::weekdayName, m_locale.weekdays.alternation(m_locale.abbreviated),
                           groups);
        if (name == QLatin1String("weekdayNarrow"))
            return capture(Slot::weekdayName, m_locale.weekdays.alternation(m_locale.narrow),
                           groups);
        if (name == QLatin1String("weekdayStem"))
            return capture(Slot::weekdayName, m_locale.weekdays.alternation(m_locale.stems),
                           groups);
        if (name == QLatin1String("date"))
            return dates(groups);
        // The rest nest other entries, which must not nest further.
        if (m_depth > 0) {
            *error = QStringLiteral("<%1> inside a nested entry").arg(name);
            return {};
        }
        // The depth guard stops a nested entry from expanding <half> or <weekdays> again, e.g. a
        // weekdayItem that holds <weekdays>.
        ++m_depth;
        QString out;
        if (name == QLatin1String("half")) {
            out = capture(Slot::half, nested("half", error), groups);
        } else if (name == QLatin1String("weekdays")) {
            // Items are compiled without groups, and the whole list is one weekdayList group; the
            // single names are read out of it afterwards with Grammar::weekdayItem.
            const QString item = QStringLiteral("(?:") + nested("weekdayItem", error) + ')';
            // Between items comes optional whitespace, then optionally an "and" word and more
            // whitespace, so both "Mon Thu" and "Mon and Thu" read as lists when "and" is among
            // the and words.
            const QString separator =
                QStringLiteral(R"(\s*(?:(?:%1)\s*)?)").arg(nested("and", error));
            out = capture(Slot::weekdayList,
                          item + QStringLiteral("(?:") + separator + item + QStringLiteral(")*"),
                          groups);
        } else {
            *error = QStringLiteral("unknown slot <%1>").arg(name);
        }
        --m_depth;
        return out;
    }

    QString nested(const char* key, QString* error) {
        // An entry that is absent or not a JSON string is an error, not an empty expression.
        if (!m_words.value(QLatin1String(key)).isString()) {
            *error = QStringLiteral("missing entry \"%1\"").arg(QLatin1String(key));
            return {};
        }
        QString inner;
        // Compiled with no groups and with its own error text, which is reported after the entry's
        // key; it replaces any earlier error.
        const QString out = compile(word(key), nullptr, &inner);
        if (!inner.isEmpty())
            *error = QLatin1String(key) + QStringLiteral(": ") + inner;
        return out;
    }

    // The locale's short dates, and the ISO form everyone can read.
    QString dates(QList<Slot>* groups) {
        QStringList forms;
        for (const QString& pattern : m_locale.datePatterns) {
            // Each pattern's groups first go to a list of their own, because datePattern may
            // record some before rejecting the pattern; only accepted patterns add theirs.
            QList<Slot> fields;
            const QString form = datePattern(pattern, groups ? &fields : nullptr);
            if (form.isEmpty())
                continue;
            forms << form;
            if (groups)
                groups->append(fields);
        }
        // One statement each: groups are listed in the order they open.
        QString iso = capture(Slot::year, QStringLiteral(R"(\d{4})"), groups);
        iso += QLatin1Char('-') + capture(Slot::month, QStringLiteral(R"(\d{1,2})"), groups);
        iso += QLatin1Char('-') + capture(Slot::day, QStringLiteral(R"(\d{1,2})"), groups);
        // The ISO form comes last and is always present, so <date> reads 2025-03-14 even when ICU
        // gives no patterns.
        forms << iso;
        return QStringLiteral("(?:") + forms.join(QLatin1Char('|')) + QLatin1Char(')');
    }

    // An ICU date pattern ("MMM d, y", "d 'de' MMMM", "M月d日") as an expression; "" for one
    // with fields a short date does not have. Punctuation after the last field may be left out.
    QString datePattern(const QString& pattern, QList<Slot>* groups) const {
        QString out;
        QString tail; // literal text since the last field
        const auto flushTail = [&] {
            out += QRegularExpression::escape(tail);
            tail.clear();
        };
        for (qsizetype i = 0; i < pattern.size();) {
            const QChar c = pattern[i];
            // ICU quoting: '' is a literal quote, 'text' is literal text, and an unclosed quote
            // runs to the end.
            if (c == QLatin1Char('\'')) {
                const qsizetype end = pattern.indexOf(QLatin1Char('\''), i + 1);
                if (end == i + 1) {
                    tail += c;
                    i += 2;
                    continue;
                }
                tail += pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1);
                i = end < 0 ? pattern.size() : end + 1;
                continue;
            }
            // A space in the pattern matches any whitespace, including none.
            if (c.isSpace()) {
                flushTail();
                out += QStringLiteral(R"(\s*)");
                ++i;
                continue;
            }
            // Anything other than an ASCII letter is literal; ASCII letters are ICU fields.
            if (!(c >= QLatin1Char('a') && c <= QLatin1Char('z')) &&
                !(c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
                tail += c;
                ++i;
                continue;
            }
            // A field is a run of one letter, and the run's length picks its form: MMM is a name,
            // while M or MM is a number.
            qsizetype run = 1;
            while (i + run < pattern.size() && pattern[i + run] == c)
                ++run;
            i += run;
            flushTail();
            // A year of any length reads as four digits. Any field other than year, month or day
            // (a weekday E, an era G) rejects the whole pattern.
            if (c == QLatin1Char('y'))
                out += capture(Slot::year, QStringLiteral(R"(\d{4})"), groups);
            else if ((c == QLatin1Char('M') || c == QLatin1Char('L')) && run <= 2)
                out += capture(Slot::month, QStringLiteral(R"(\d{1,2})"), groups);
            else if (c == QLatin1Char('M') || c == QLatin1Char('L'))
                out += capture(Slot::monthName, m_locale.months.alternation(m_locale.monthNames),
                               groups);
            else if (c == QLatin1Char('d'))
                out += capture(Slot::day, QStringLiteral(R"(\d{1,2})"), groups);
            else
                return {};
        }
        // Trailing punctuation, such as the last "." of "d.M.", becomes optional. A tail with
        // letters or digits, such as 日 after "M月d日", must be present.
        bool letters = false;
        for (const QChar c : std::as_const(tail))
            letters = letters || c.isLetterOrNumber();
        if (!tail.isEmpty())
            out += QStringLiteral("(?:") + QRegularExpression::escape(tail) +
                   (letters ? QStringLiteral(")") : QStringLiteral(")?"));
        return out;
    }

    const QJsonObject& m_words;
    const LocaleData& m_locale;
    // Above zero while a nested entry is being compiled.
    int m_depth = 0;
};

// The template's alternatives at its top level, each to be tried on its own so that the
// longest wins rather than the first written.
QStringList topLevelAlternatives(const QString& text) {
    QStringList out;
    int depth = 0;
    qsizetype start = 0;
    // Brackets and slot angles raise the depth, so "(a|b) c|d" splits only into "(a|b) c" and "d".
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('[') || c == QLatin1Char('(') || c == QLatin1Char('<'))
            ++depth;
        else if (c == QLatin1Char(']') || c == QLatin1Char(')') || c == QLatin1Char('>'))
            --depth;
        else if (c == QLatin1Char('|') && depth == 0) {
            out << text.mid(start, i - start);
            start = i + 1;
        }
    }
    // Adds the last piece; a trailing '|' yields an empty alternative, which build reports.
    out << text.mid(start);
    return out;
}

// Reads the language's table from the Qt resources. A missing file or group gives an empty object,
// and every entry is then reported missing.
QJsonObject wordsOf(const QString& code) {
    QFile file(QStringLiteral(":/i18n/%1.json").arg(code));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll())
        .object()
        .value(QLatin1String("quickAdd"))
        .toObject()
        .value(QLatin1String("words"))
        .toObject();
}

// Takes the QLocale at the code's position in supportedCodes, so the two lists must line up; a
// code that is not found falls back to "en".
QString icuLocaleOf(const QString& code) {
    const QList<QLocale> locales = I18n::supportedLocales();
    const qsizetype index = I18n::supportedCodes().indexOf(code);
    return index >= 0 && index < locales.size() ? locales[index].name() : QStringLiteral("en");
}

// Broken entries are listed in problems and skipped, so the rest of the grammar still works.
Grammar build(const QString& code) {
    Grammar grammar;
    grammar.code = code;
    const QJsonObject words = wordsOf(code);
    const LocaleData locale = localeData(icuLocaleOf(code));
    grammar.firstDayOfWeek = locale.firstDayOfWeek;
    grammar.weekdays = locale.weekdays.values();
    grammar.months = locale.months.values();

    Compiler compiler(words, locale);
    for (const Entry& entry : kEntries) {
        const QString key = QLatin1String(entry.key);
        // An entry that is missing, not a string or blank is reported once and adds no pattern.
        if (!words.value(key).isString() || words.value(key).toString().trimmed().isEmpty()) {
            grammar.problems << key + QStringLiteral(": missing");
            continue;
        }
        for (const QString& alternative : topLevelAlternatives(words.value(key).toString())) {
            // One Pattern per alternative, so that matches can be compared by length across
            // alternatives; groups from a failed alternative are dropped with it.
            Pattern pattern{entry.rule, {}, {}};
            QString error;
            const QString body = compiler.compile(alternative, &pattern.groups, &error);
            // The edges and the wrapping (?:…) capture nothing, so capture group i + 1 is still
            // pattern.groups[i].
            pattern.regex = QRegularExpression(
                kLeftEdge + QStringLiteral("(?:") + body + QLatin1Char(')') + kRightEdge, kOptions);
            if (error.isEmpty() && !pattern.regex.isValid())
                error = pattern.regex.errorString();
            // An empty alternative, from "a||b" or a trailing "|", compiles to a pattern that
            // matches empty text, so it is refused even when it compiled.
            if (alternative.trimmed().isEmpty())
                error = QStringLiteral("empty alternative");
            if (!error.isEmpty()) {
                grammar.problems << key + QStringLiteral(": ") + alternative +
                                        QStringLiteral(": ") + error;
                continue;
            }
            grammar.patterns << pattern;
        }
    }
    QString error;
    // Compiled again on its own, this time with capture groups, so each weekday name can be pulled
    // out of a matched list.
    const QString item =
        compiler.compile(compiler.word("weekdayItem"), &grammar.itemGroups, &error);
    grammar.weekdayItem = QRegularExpression(item, kOptions);
    // An empty expression would match everywhere, so a missing entry counts as an error.
    if (item.isEmpty())
        error = QStringLiteral("missing");
    if (!error.isEmpty() || !grammar.weekdayItem.isValid()) {
        grammar.problems << QStringLiteral("weekdayItem: ") + error;
        // Falls back to a never-matching expression, so weekday lists then yield no names.
        grammar.weekdayItem = QRegularExpression(QStringLiteral("(?!)"));
    }
    return grammar;
}

} // namespace

// Case-folds the name, then tries it as given and then without a trailing dot. A name that is
// unknown, or was dropped as ambiguous, gives -1.
int Grammar::weekdayOf(const QString& name) const {
    const QString key = name.toCaseFolded();
    return weekdays.value(key, weekdays.value(withoutDot(key), -1));
}

// Uses the same lookup as weekdayOf, for months 1 … 12.
int Grammar::monthOf(const QString& name) const {
    const QString key = name.toCaseFolded();
    return months.value(key, months.value(withoutDot(key), -1));
}

const Grammar& grammarFor(const QString& code) {
    // A grammar is built on the first request for its code and kept for the life of the program.
    // std::map never moves its elements, so references returned earlier stay valid as more
    // grammars are added.
    static std::map<QString, Grammar> built;
    // Unsupported codes share the "en" entry instead of each building one.
    const QString chosen = I18n::isSupported(code) ? code : QStringLiteral("en");
    auto it = built.find(chosen);
    if (it == built.end())
        it = built.emplace(chosen, build(chosen)).first;
    return it->second;
}

} // namespace plodwise::quickadd
