#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace plodwise::server {

// The configuration file (/etc/plodwise/server.conf for the system's service) holds the same
// options as the command line, one per line, without the dashes:
//
//   # comment
//   listen = 127.0.0.1:8787
//   database = /var/lib/plodwise/plodwise.sqlite3
//   trusted-proxy = 10.0.0.0/24
//
// A value may be put in double quotes (to keep spaces at its ends). An option given on the
// command line as well wins over the file; one that may be repeated (trusted-proxy) takes the
// file's values and the command line's.

// The file's lines as command-line arguments ("--listen", "127.0.0.1:8787", …). On a line that
// is no "name = value", or names config itself, returns nothing and says why in `error`.
std::optional<QStringList> configArguments(const QString& text, QString* error);

// The arguments with every "--config FILE" replaced by the file's options, put first so that
// the command line's own options win. Nothing, with `error` set, when a file cannot be read
// or holds a bad line.
std::optional<QStringList> expandConfigFiles(const QStringList& arguments, QString* error);

} // namespace plodwise::server
