/*
 * Turns the command line into a StartOptions value in two passes. A first sweep lets --help or
 * --version anywhere win. After that, either the export/import reader takes every argument from
 * the third on, or the plain start accepts only --new-task and records the first unknown argument.
 * Nothing is thrown: errors come back as Action::error with the offending text and an optional
 * reason, built by refused().
 */
#include "start_options.h"

namespace plodwise {
namespace {

// Builds the error result: `argument` is the text to blame and `reason` says what is wrong with
// it, empty when the argument is simply unknown. Every other field keeps its default, so newTask
// and transfer stay unset.
StartOptions refused(QString argument, QString reason) {
    StartOptions options;
    options.action = StartOptions::Action::error;
    options.error = std::move(argument);
    options.errorReason = std::move(reason);
    return options;
}

// The options of `export` or `import`, arguments[2] onwards.
StartOptions readTransferCommand(const QStringList& arguments, bool isImport) {
    StartOptions options;
    options.action =
        isImport ? StartOptions::Action::importTasks : StartOptions::Action::exportTasks;
    const QStringList formats =
        isImport ? QStringList{"json", "csv", "ics", "todoist"} : QStringList{"json", "csv", "ics"};
    // Import takes exactly one positional file; a second bare word falls through to the
    // unknown-argument branch.
    bool fileGiven = false;
    // Starts at 2 because arguments[0] is the program name and arguments[1] the command word.
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        QString argument = arguments[i];
        // --name=value is read as --name value.
        QString inlineValue;
        bool hasInlineValue = false;
        // Only the first '=' splits, so --output=a=b gives the name --output and the value a=b. A
        // single-dash argument such as -o=x is never split.
        if (argument.startsWith(QLatin1String("--")) && argument.contains(QLatin1Char('='))) {
            const qsizetype eq = argument.indexOf(QLatin1Char('='));
            inlineValue = argument.mid(eq + 1);
            hasInlineValue = true;
            argument.truncate(eq);
        }
        // Fetches an option's value: the inline part when there was one, else the next argument,
        // advancing i past it so the loop does not read it again. Fails only when the option is
        // last and has no inline value.
        const auto value = [&](QString* out) {
            if (hasInlineValue) {
                *out = inlineValue;
                return true;
            }
            if (i + 1 >= arguments.size())
                return false;
            *out = arguments[++i];
            return true;
        };
        if (argument == QLatin1String("--format")) {
            QString format;
            if (!value(&format))
                return refused(
                    argument,
                    QStringLiteral("needs a format: %1").arg(formats.join(QLatin1String(", "))));
            // Case is folded before the check, so --format CSV is stored as csv.
            format = format.toLower();
            if (!formats.contains(format))
                return refused(format, QStringLiteral("is not a format %1 knows (%2)")
                                           .arg(arguments[1], formats.join(QLatin1String(", "))));
            options.transfer.format = format;
        } else if (!isImport &&
                   (argument == QLatin1String("--output") || argument == QLatin1String("-o"))) {
            // An explicitly empty name (--output= or --output "") is refused, because an empty
            // file already means standard output.
            if (!value(&options.transfer.file) || options.transfer.file.isEmpty())
                return refused(argument, QStringLiteral("needs a file name"));
        } else if (isImport && argument == QLatin1String("--dry-run") && !hasInlineValue) {
            options.transfer.dryRun = true;
        } else if (isImport && !fileGiven && !hasInlineValue &&
                   (argument == QLatin1String("-") || !argument.startsWith(QLatin1Char('-')))) {
            options.transfer.file = argument;
            fileGiven = true;
        } else {
            // Blames arguments[i] rather than the truncated name, so an --name=value form is shown
            // whole, as typed.
            return refused(arguments[i], {});
        }
    }
    // Export with no options at all is valid and uses the defaults; import without a file is
    // refused, naming the command word.
    if (isImport && !fileGiven)
        return refused(arguments[1], QStringLiteral("needs the file to import"));
    return options;
}

} // namespace

StartOptions readStartOptions(const QStringList& arguments) {
    // Asked anywhere, even inside a command, help and the version answer first.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return {StartOptions::Action::help, false, {}, {}, {}};
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v"))
            return {StartOptions::Action::version, false, {}, {}, {}};
    }
    // The command word counts only in first position, so "plodwise --new-task export" makes export
    // an unknown argument.
    if (arguments.size() > 1 &&
        (arguments[1] == QLatin1String("export") || arguments[1] == QLatin1String("import")))
        return readTransferCommand(arguments, arguments[1] == QLatin1String("import"));

    // On a plain start --new-task may repeat. The first other argument becomes the error and later
    // ones are ignored, so only one is reported, with an empty reason.
    StartOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--new-task")) {
            options.newTask = true;
        } else if (options.error.isEmpty()) {
            options.action = StartOptions::Action::error;
            options.error = argument;
        }
    }
    return options;
}

// The formats and options listed here match the ones readTransferCommand accepts, so a change to
// one side needs the other.
QString startHelpText() {
    return QStringLiteral(
        "Usage: plodwise [--new-task]\n"
        "  or:  plodwise export [--format json|csv|ics] [--output FILE]\n"
        "  or:  plodwise import FILE [--format json|csv|ics|todoist] [--dry-run]\n"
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
        "Commands (with the account signed in on this computer, without a window, also while\n"
        "the program runs):\n"
        "  export         Write every task of the account to standard output, or with\n"
        "                 --output FILE to that file. --format json (the default, every\n"
        "                 field), csv (for spreadsheets) or ics (iCalendar to-dos).\n"
        "  import FILE    Add the tasks of FILE (- for standard input) to the account, all or\n"
        "                 none, on top of the list in the file's order. The format is read\n"
        "                 from the content unless --format names it (todoist: a Todoist CSV\n"
        "                 export). Prints what was imported, skipped and dropped. With\n"
        "                 --dry-run only prints it and sends nothing.\n"
        "\n"
        "Exit status: 0 on success, 1 when a command failed (not signed in, the server not\n"
        "reached or refusing, a file that cannot be read or written), 2 for a wrong argument.\n"
        "\n"
        "One program runs per user: a later start brings the running one to the front and\n"
        "exits. Qt's own options, such as -platform and -style, are accepted as well.\n");
}

// Returns only the text; the caller supplies the version string and prints it.
QString startVersionText(const QString& version) {
    return QStringLiteral("plodwise %1\n").arg(version);
}

} // namespace plodwise
