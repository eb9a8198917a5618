#include "command_line_transfer.h"

#include "api/api_client.h"
#include "api/errors.h"
#include "api/task_api.h"
#include "i18n/i18n.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "storage/local_store.h"
#include "storage/store_error.h"
#include "transfer/task_file.h"
#include "transfer/transfer_wording.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace plodwise {
namespace {

using transfer::TaskFileFormat;

QString tr(const char* key, const QVariantHash& params = {}) {
    return I18n::t(QLatin1String(key), params);
}

void printOut(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void printError(const QString& text) {
    std::fputs(("plodwise: " + text + '\n').toUtf8().constData(), stderr);
}

// A failure the command reports and ends with.
struct CommandFailed {
    QString message;
};

// The user's store, on a private copy of the preferences and of the device id. The running
// program may write its preferences at any moment, and the store writes the whole file back
// (a device id it notes, say): a process beside it must leave the real file alone.
class PrivateStoreCopy {
public:
    PrivateStoreCopy()
        : m_dir(tempTemplate()) {}

    void install() {
        if (!m_dir.isValid())
            throw CommandFailed{tr("transfer.cli.storeFailed", {{"reason", m_dir.errorString()}})};
        const StorePaths real = defaultStorePaths();
        StorePaths copy{m_dir.filePath(QStringLiteral("preferences.json")), {}};
        // QFile::copy keeps the source's owner-only mode; the folder is the user's alone too.
        if (QFileInfo::exists(real.prefsFile) && !QFile::copy(real.prefsFile, copy.prefsFile))
            throw CommandFailed{tr("transfer.cli.storeFailed", {{"reason", real.prefsFile}})};
        if (!real.durableDir.isEmpty()) {
            copy.durableDir = m_dir.filePath(QStringLiteral("durable"));
            QDir().mkpath(copy.durableDir);
            const QString id = real.durableDir + QStringLiteral("/device-id");
            if (QFileInfo::exists(id))
                QFile::copy(id, copy.durableDir + QStringLiteral("/device-id"));
        }
        LocalStore::Setup setup;
        setup.paths = copy;
        LocalStore::configure(std::move(setup));
    }

private:
    // In the user's runtime folder where there is one (memory only, the user's alone).
    static QString tempTemplate() {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        const QString base =
            !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
        return base + QStringLiteral("/plodwise-command-XXXXXX");
    }

    QTemporaryDir m_dir;
};

std::optional<TaskFileFormat> formatNamed(const QString& name) {
    if (name == QLatin1String("json"))
        return TaskFileFormat::plodwiseJson;
    if (name == QLatin1String("csv"))
        return TaskFileFormat::plodwiseCsv;
    if (name == QLatin1String("ics"))
        return TaskFileFormat::icalendar;
    if (name == QLatin1String("todoist"))
        return TaskFileFormat::todoistCsv;
    return std::nullopt;
}

class TransferCommand {
public:
    TransferCommand(StartOptions options, DeploymentSettings settings)
        : m_options(std::move(options))
        , m_settings(std::move(settings)) {}

    QCoro::Task<int> run() {
        try {
            if (m_options.action == StartOptions::Action::exportTasks)
                co_await exportTasks();
            else
                co_await importTasks();
            co_return 0;
        } catch (const CommandFailed& failed) {
            printError(failed.message);
        } catch (const StoreError& e) {
            printError(tr("transfer.cli.storeFailed", {{"reason", QString::fromUtf8(e.what())}}));
        }
        co_return 1;
    }

private:
    // The signed-in client; fails when this computer holds no sign-in.
    QCoro::Task<std::shared_ptr<ApiClient>> signedInClient() {
        LocalStore store = LocalStore::open();
        const std::optional<QString> token = co_await store.getToken();
        if (!token || token->isEmpty())
            throw CommandFailed{tr("transfer.cli.notSignedIn")};
        // A person waits at a terminal for one request that may carry thousands of tasks.
        const ApiClient::Timeouts timeouts{std::chrono::seconds(15), std::chrono::minutes(2)};
        co_return std::make_shared<ApiClient>(store, m_settings, timeouts);
    }

    QCoro::Task<void> exportTasks() {
        const std::shared_ptr<ApiClient> client = co_await signedInClient();
        QList<Task> tasks;
        std::exception_ptr failure;
        try {
            tasks = co_await TaskApi(client).list();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            throw CommandFailed{transfer::failureText(failure, m_settings.apiBaseUrl)};

        const QString& name = m_options.transfer.format;
        const TaskFileFormat format = formatNamed(name.isEmpty() ? QStringLiteral("json") : name)
                                          .value_or(TaskFileFormat::plodwiseJson);
        const QByteArray bytes = transfer::writeTaskFile(tasks, format, Clock::system());
        const QString& file = m_options.transfer.file;
        if (file.isEmpty()) {
            if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) !=
                    size_t(bytes.size()) ||
                std::fflush(stdout) != 0)
                throw CommandFailed{tr("transfer.cli.cannotWrite",
                                       {{"file", QStringLiteral("-")},
                                        {"reason", QString::fromLocal8Bit(std::strerror(errno))}})};
            co_return;
        }
        // Whole or not at all: an earlier export under the name stays until the new one is in.
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            throw CommandFailed{
                tr("transfer.cli.cannotWrite", {{"file", file}, {"reason", out.errorString()}})};
        printOut(tr("transfer.cli.exported", {{"n", tasks.size()}, {"file", file}}) + '\n');
    }

    QByteArray readInput() const {
        const QString& file = m_options.transfer.file;
        QFile in;
        bool opened = false;
        if (file == QLatin1String("-")) {
            opened = in.open(stdin, QIODevice::ReadOnly);
        } else {
            in.setFileName(file);
            // Refused before it is read, with its real size.
            const qint64 size = QFileInfo(file).size();
            if (size > transfer::kMaxFileBytes)
                throw CommandFailed{file + ": " +
                                    tr("transfer.error.tooLarge", {{"detail", size}})};
            opened = in.open(QIODevice::ReadOnly);
        }
        if (!opened)
            throw CommandFailed{
                tr("transfer.cli.cannotRead", {{"file", file}, {"reason", in.errorString()}})};
        // One byte past the limit is enough for the readers to refuse the file as too large.
        const QByteArray bytes = in.read(transfer::kMaxFileBytes + 1);
        if (in.error() != QFileDevice::NoError)
            throw CommandFailed{
                tr("transfer.cli.cannotRead", {{"file", file}, {"reason", in.errorString()}})};
        return bytes;
    }

    QCoro::Task<void> importTasks() {
        const QString& file = m_options.transfer.file;
        const QByteArray bytes = readInput();
        std::optional<TaskFileFormat> format = formatNamed(m_options.transfer.format);
        if (!format)
            format = transfer::detectTaskFileFormat(bytes);
        if (!format) {
            // A file refused for its size or encoding says so rather than "unknown format".
            const transfer::DecodedText decoded = transfer::decodeFile(bytes);
            if (decoded.refusal)
                throw CommandFailed{
                    file + ": " +
                    I18n::t(decoded.refusal->errorKey, {{"detail", decoded.refusal->errorDetail}})};
            throw CommandFailed{tr("transfer.cli.formatUnknown", {{"file", file}})};
        }
        const transfer::ImportResult read = transfer::readTaskFile(bytes, *format, Clock::system());
        if (!read.ok())
            throw CommandFailed{file + ": " +
                                I18n::t(read.errorKey, {{"detail", read.errorDetail}})};
        printOut(transfer::readingSummary(file, *format, read));
        if (m_options.transfer.dryRun) {
            printOut(tr("transfer.cli.dryRun") + '\n');
            co_return;
        }
        if (read.tasks.isEmpty()) {
            if (!read.skipped.isEmpty())
                throw CommandFailed{tr("transfer.cli.nothingImportable")};
            printOut(tr("transfer.cli.nothingToImport") + '\n');
            co_return;
        }

        const std::shared_ptr<ApiClient> client = co_await signedInClient();
        QList<QJsonObject> bodies;
        for (const transfer::ImportedTask& task : read.tasks)
            bodies.append(task.body);
        ImportOutcome outcome;
        std::exception_ptr failure;
        try {
            outcome = co_await TaskApi(client).importTasks(bodies);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            throw CommandFailed{transfer::importFailureText(failure, read, m_settings.apiBaseUrl)};
        if (outcome.oneByOne)
            printOut(tr("transfer.cli.oneByOne") + '\n');
        printOut(tr("transfer.cli.imported", {{"n", outcome.created.size()}}) + '\n');
    }

    StartOptions m_options;
    DeploymentSettings m_settings;
};

QCoro::Task<void> drive(TransferCommand& command, int& status, bool& done, QEventLoop& loop) {
    status = co_await command.run();
    done = true;
    loop.quit();
}

} // namespace

int runTransferCommand(const StartOptions& options, const DeploymentSettings& settings) {
    // Debug lines (the secret service not answering, say) are not the command's output.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    // Until the stored choice is read: the messages of a store that cannot be read.
    I18n::load(I18n::resolveInitial(std::nullopt, QLocale::system()));
    PrivateStoreCopy store;
    try {
        store.install();
        I18n::load(I18n::resolveInitial(LocalStore::open().locale(), QLocale::system()));
    } catch (const CommandFailed& failed) {
        printError(failed.message);
        return 1;
    } catch (const StoreError& e) {
        printError(tr("transfer.cli.storeFailed", {{"reason", QString::fromUtf8(e.what())}}));
        return 1;
    }

    TransferCommand command(options, settings);
    int status = 1;
    bool done = false;
    QEventLoop loop;
    QCoro::Task<void> running = drive(command, status, done, loop);
    if (!done)
        loop.exec();
    return status;
}

} // namespace plodwise
