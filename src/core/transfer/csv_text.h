#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// RFC 4180 records: fields separated by commas, records by CRLF (LF and a lone CR are read
// too), a field in double quotes may hold commas, line breaks and doubled quotes.
namespace plodwise::transfer::csv {

struct Record {
    int line = 0; // the physical line the record starts on, from 1
    QStringList fields;
    bool unterminated = false; // the text ended inside a quoted field (a cut-off file)
    bool malformed = false;    // text after a closing quote, or a quote inside a bare field
};

// Every record of the text, blank lines left out.
QList<Record> parse(const QString& text);

// Why a data row under a header of `columns` names cannot be read ("transfer.skip.truncated",
// "transfer.skip.badRow"); empty when it can.
QString rowProblem(const Record& row, qsizetype columns);

// One field, quoted when it has to be.
QString field(const QString& value);
// One record, fields joined by commas and ended by CRLF.
QString record(const QStringList& fields);

// Spreadsheets run a cell that starts with = + - @ (or a tab or CR) as a formula. Such text is
// written after a ' (the common guard), and a text that already starts with ' before one of
// those gets one more, so that reading takes exactly one away again.
QString guardFormula(const QString& text);
QString unguardFormula(const QString& text);

} // namespace plodwise::transfer::csv
