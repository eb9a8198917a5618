#pragma once

#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// plodwise-server (PLODWISE_SERVER) as a child process on a fixed free port, with its database
// and outbox in a temporary folder; it can be stopped and started again on the same data.
class ServerProcess {
public:
    ServerProcess() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
    }
    ~ServerProcess() { stop(); }

    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(m_port)); }
    QString outbox() const { return m_dir.filePath("outbox"); }

    bool start() {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(PLODWISE_SERVER, {"--listen", QStringLiteral("127.0.0.1:%1").arg(m_port),
                                          "--database", m_dir.filePath("plodwise.sqlite3"),
                                          "--outbox", outbox(), "--time-zone", "Europe/Berlin"});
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

    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }

private:
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    QProcess m_process;
};
