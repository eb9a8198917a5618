#pragma once

#include "transfer/import_result.h"

#include <QByteArray>
#include <QList>

// Plodwise's own file: every field of every task, nothing lost.
//     {"format": "plodwise-tasks", "version": 1, "tasks": [<task>, …]}
// Each task is the object Task::toJson gives (the server's form). Items are numbered from 1 in
// the order of "tasks"; a JSON syntax error refuses the file and names its line.
namespace plodwise::transfer {

inline constexpr const char* kJsonFormatName = "plodwise-tasks";
constexpr int kJsonFormatVersion = 1;

QByteArray writePlodwiseJson(const QList<Task>& tasks);
ImportResult readPlodwiseJson(const QByteArray& bytes, const Clock& clock);

} // namespace plodwise::transfer
