#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

// Starts a writer that prints "ack <n>" after each completed write, waits for at least `wanted`
// acknowledgements (0: none), then kills it with SIGKILL. Returns the last number acknowledged,
// or -1 when the writer did not start or fell silent.
inline int killAfterAcks(const QString& program, const QStringList& args, int wanted) {
    QProcess writer;
    writer.start(program, args);
    if (!writer.waitForStarted())
        return -1;
    int acked = 0;
    while (acked < wanted && writer.waitForReadyRead(10000)) {
        while (writer.canReadLine()) {
            const QByteArray line = writer.readLine().trimmed();
            if (line.startsWith("ack "))
                acked = line.mid(4).toInt();
        }
    }
    writer.kill();
    writer.waitForFinished(10000);
    return acked >= wanted ? acked : -1;
}

// Whether the file holds well-formed JSON.
inline bool parsesAsJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error{};
    QJsonDocument::fromJson(file.readAll(), &error);
    return error.error == QJsonParseError::NoError;
}

// A queue read back after a kill holds every acknowledged entry, in order: the entry numbered n
// (under `idKey`) at place n.
inline void verifyAckedQueue(const QList<QJsonObject>& queue, int acked, int round,
                             const QString& idKey) {
    QVERIFY2(
        queue.size() >= acked,
        qPrintable(
            QStringLiteral("round %1: %2 of %3 acked").arg(round).arg(queue.size()).arg(acked)));
    for (qsizetype i = 0; i < queue.size(); ++i)
        QCOMPARE(queue[i].value(idKey).toInteger(), i + 1);
}
