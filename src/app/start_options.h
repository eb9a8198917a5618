#pragma once

#include <QString>
#include <QStringList>

namespace plodwise {

// What the command line asks of this start.
struct StartOptions {
    enum class Action {
        run,     // start, or hand over to the running program
        help,    // print the usage and exit
        version, // print the version and exit
        error,   // an argument the program does not know; `error` names it
    };
    Action action = Action::run;
    // Open the editor for a new task (the desktop entry's "New task" action).
    bool newTask = false;
    QString error;
};

// Reads the arguments (the program's own name first). --help and --version win over
// everything else and need neither a display nor a preferences file, so `main` asks before
// it opens either; it asks again once Qt has taken its own options (-platform, -style…) out,
// when whatever is left over is an error.
StartOptions readStartOptions(const QStringList& arguments);

// The text of --help (also the option list of the manual page).
QString startHelpText();
// The text of --version.
QString startVersionText(const QString& version);

} // namespace plodwise
