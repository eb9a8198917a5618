#include "start_options.h"

namespace plodwise {

StartOptions readStartOptions(const QStringList& arguments) {
    StartOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return {StartOptions::Action::help, false, {}};
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v"))
            return {StartOptions::Action::version, false, {}};
        if (argument == QLatin1String("--new-task")) {
            options.newTask = true;
        } else if (options.error.isEmpty()) {
            // Kept looking: a later --help still answers.
            options.action = StartOptions::Action::error;
            options.error = argument;
        }
    }
    return options;
}

QString startHelpText() {
    return QStringLiteral(
        "Usage: plodwise [--new-task]\n"
        "\n"
        "Plodwise keeps the day's tasks: one-off and repeating tasks, reminders at a time of\n"
        "day and a daily streak, with its data on a Plodwise server.\n"
        "\n"
        "Options:\n"
        "  --new-task     Open the editor for a new task, in the running program (brought to\n"
        "                 the front) or in a new one.\n"
        "  -h, --help     Show this help and exit.\n"
        "  -v, --version  Show the version and exit.\n"
        "\n"
        "One program runs per user: a later start brings the running one to the front and\n"
        "exits. Qt's own options, such as -platform and -style, are accepted as well.\n");
}

QString startVersionText(const QString& version) {
    return QStringLiteral("plodwise %1\n").arg(version);
}

} // namespace plodwise
