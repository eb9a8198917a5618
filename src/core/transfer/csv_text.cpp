/*
 * Reads and writes comma-separated text. parse walks the text one character at a time as a small
 * state machine. It handles quoted fields, doubled quotes and CRLF, CR or LF record ends, and it
 * flags stray quotes as malformed and an unclosed quote as unterminated, keeping each record's
 * starting line. field and record quote values for output. guardFormula and unguardFormula add and
 * strip a leading apostrophe so that spreadsheets do not read a cell as a formula, and rowProblem
 * maps a parsed row to a skip-reason key.
 */
#include "transfer/csv_text.h"

namespace plodwise::transfer::csv {
namespace {

// The leading characters a spreadsheet may take as the start of a formula, tab and CR included.
bool startsFormula(QChar c) {
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

// The length of a run of ' followed by a formula character at the start; 0 when there is none.
qsizetype guardedRun(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'\'')
        ++i;
    // For example, "''=1" gives 2, while "'x" and "''" give 0.
    return (i > 0 && i < text.size() && startsFormula(text[i])) ? i : 0;
}

} // namespace

QList<Record> parse(const QString& text) {
    QList<Record> records;
    Record current;
    QString value;
    // The line where the current record starts, counting line breaks inside quoted fields.
    int line = 1;
    bool inQuotes = false;
    bool quotedField = false; // the field began with a quote
    bool afterQuote = false;  // a quoted field has closed
    bool recordHasContent = false;
    current.line = 1;

    const auto endField = [&] {
        current.fields.append(value);
        value.clear();
        quotedField = false;
        afterQuote = false;
    };
    const auto endRecord = [&] {
        endField();
        // A blank line is one empty field; it holds no record.
        if (recordHasContent || current.fields.size() > 1 || !current.fields.first().isEmpty())
            records.append(current);
        current = Record{};
        recordHasContent = false;
    };

    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'"') {
                // A doubled quote inside quotes is one literal quote.
                if (i + 1 < n && text[i + 1] == u'"') {
                    value.append(u'"');
                    ++i;
                } else {
                    inQuotes = false;
                    afterQuote = true;
                }
            } else {
                // A CRLF inside quotes counts once: the CR is not counted when an LF follows, and
                // the LF is counted.
                if (c == u'\n' || (c == u'\r' && !(i + 1 < n && text[i + 1] == u'\n')))
                    ++line;
                value.append(c);
            }
            continue;
        }
        if (c == u',') {
            endField();
            // A comma alone makes the record count, so a line holding only "," keeps two empty
            // fields.
            recordHasContent = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            endRecord();
            ++line;
            current.line = line;
        } else if (c == u'"' && value.isEmpty() && !quotedField && !afterQuote) {
            inQuotes = true;
            quotedField = true;
            recordHasContent = true;
        } else {
            // Text after a closing quote, or a quote inside an unquoted field, is kept but flags
            // the row; a"b is one example.
            if (afterQuote || c == u'"')
                current.malformed = true;
            value.append(c);
        }
    }
    if (inQuotes)
        current.unterminated = true;
    // Flushes a last record that has no line break after it; a trailing line break has already
    // ended it, so no empty record is added.
    if (inQuotes || !value.isEmpty() || !current.fields.isEmpty() || quotedField)
        endRecord();
    return records;
}

QString field(const QString& value) {
    // Quotes values that hold separators, quotes or line breaks, or that start or end with a
    // space, and doubles the inner quotes, so a"b becomes "a""b".
    const bool quote = value.contains(u',') || value.contains(u'"') || value.contains(u'\n') ||
                       value.contains(u'\r') || value.startsWith(u' ') || value.endsWith(u' ');
    if (!quote)
        return value;
    QString out = value;
    out.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

QString record(const QStringList& fields) {
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& f : fields)
        quoted.append(field(f));
    // Each record ends with CRLF.
    return quoted.join(u',') + QStringLiteral("\r\n");
}

QString guardFormula(const QString& text) {
    if (text.isEmpty())
        return text;
    // For example, =1 becomes '=1 and '=1 becomes ''=1, so unguardFormula gets the text back by
    // dropping one apostrophe.
    if (startsFormula(text[0]) || guardedRun(text) > 0)
        return u'\'' + text;
    return text;
}

QString unguardFormula(const QString& text) {
    return guardedRun(text) > 0 ? text.mid(1) : text;
}

// Returns a translation key, or an empty string for a usable row; truncation is checked before
// column count.
QString rowProblem(const Record& row, qsizetype columns) {
    if (row.unterminated)
        return QStringLiteral("transfer.skip.truncated");
    if (row.malformed || row.fields.size() != columns)
        return QStringLiteral("transfer.skip.badRow");
    return {};
}

} // namespace plodwise::transfer::csv
