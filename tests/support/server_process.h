#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// plodwise-server as a child process on a fixed free port, with its database and outbox in a
// temporary folder; it can be stopped and started again on the same data.
class ServerProcess {
public:
    explicit ServerProcess(QString program = QStringLiteral(PLODWISE_SERVER))
        : m_program(std::move(program)) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
    }
    ~ServerProcess() { stop(); }

    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(m_port)); }
    quint16 port() const { return m_port; }
    // More options for the next start (for example --releases DIR).
    void setExtraArguments(QStringList arguments) { m_extra = std::move(arguments); }
    QString databasePath() const { return m_dir.filePath("plodwise.sqlite3"); }

    // The code of the latest mail in the outbox.
    QString lastMailedCode() const {
        QDir outbox(m_dir.filePath("outbox"));
        const QFileInfoList mails = outbox.entryInfoList(QDir::Files, QDir::Time);
        if (mails.isEmpty())
            return {};
        QFile mail(mails.front().filePath());
        if (!mail.open(QIODevice::ReadOnly))
            return {};
        // The code as a person reads it, in the text below the headers.
        const QByteArray raw = mail.readAll();
        static const QRegularExpression code("(?<![0-9])([0-9]{6})(?![0-9])");
        return code.match(QString::fromUtf8(raw.mid(raw.indexOf("\r\n\r\n") + 4))).captured(1);
    }

    // Starts it and waits until it accepts connections.
    bool start() {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{"--listen",    QStringLiteral("127.0.0.1:%1").arg(m_port),
                              "--database",  databasePath(),
                              "--outbox",    m_dir.filePath("outbox"),
                              "--time-zone", "Europe/Berlin"};
        m_process.start(m_program, arguments + m_extra);
        if (!m_process.waitForStarted())
            return false;
        return QTest::qWaitFor(
            [&] {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, m_port);
                return probe.waitForConnected(100);
            },
            20000);
    }

    // Stops it and waits until it is gone.
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

private:
    QString m_program;
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    QProcess m_process;
    QStringList m_extra;
};
