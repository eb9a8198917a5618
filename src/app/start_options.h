#pragma once

#include <QString>
#include <QStringList>

namespace plodwise {

// What `plodwise export` and `plodwise import` were asked to do.
struct TransferOptions {
    // "json", "csv", "ics" or (import only) "todoist"; empty: export JSON, import by content.
    QString format;
    // export: the file to write, empty for standard output. import: the file to read, "-"
    // for standard input.
    QString file;
    bool dryRun = false; // import: read and report, send nothing
};

// What the command line asks of this start.
struct StartOptions {
    enum class Action {
        run,         // start, or hand over to the running program
        help,        // print the usage and exit
        version,     // print the version and exit
        error,       // an argument the program does not know; `error` names it
        exportTasks, // write the account's tasks to a file, without a window
        importTasks, // add the tasks of a file to the account, without a window
    };
    Action action = Action::run;
    // Open the editor for a new task (the desktop entry's "New task" action).
    bool newTask = false;
    QString error;
    // What is wrong with `error`; empty when the program simply does not know it.
    QString errorReason;
    TransferOptions transfer;
};

// Reads the arguments (the program's own name first). --help and --version win over
// everything else and need neither a display nor a preferences file, so `main` asks before
// it opens either; it asks again once Qt has taken its own options (-platform, -style…) out,
// when whatever is left over is an error. "export" or "import" as the first argument is a
// command with options of its own, run before any display is opened.
StartOptions readStartOptions(const QStringList& arguments);

// The text of --help (also the option list of the manual page).
QString startHelpText();
// The text of --version.
QString startVersionText(const QString& version);

} // namespace plodwise
