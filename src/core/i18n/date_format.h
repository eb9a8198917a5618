#pragma once

#include <QDate>
#include <QString>

// Dates written for people, in the conventions of a locale ("en", "zh_CN", "pt_BR", …).
// User-interface thread only: formatters are cached per locale and pattern.
namespace plodwise::dateformat {

// By a skeleton, which names the fields and lets the locale choose their order and
// punctuation: "yMMMMEEEEd", "MMMd", "E", "EEEE", "EEEEE", "yMMMM", "yMMMd".
// The first screen's shapes are written without ICU (whose data costs megabytes once
// loaded); every other shape loads ICU on its first use.
QString bySkeleton(QDate date, const QString& skeleton, const QString& intlLocale);

// ICU's text for the same skeleton, always through ICU: what bySkeleton must match.
QString bySkeletonWithIcu(QDate date, const QString& skeleton, const QString& intlLocale);

// By a fixed pattern such as "MM/dd/yyyy"; only names of months and days follow the locale.
QString byPattern(QDate date, const QString& pattern, const QString& intlLocale);

} // namespace plodwise::dateformat
