#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <random>

namespace powercut {

// A task as the clients compare it: its place in the list, text and count.
struct Task {
    qint64 id = 0;
    QString text;
    int checked = 0;
    bool operator==(const Task&) const = default;
};
using TaskList = QList<Task>;

// One write a client sends.
struct Write {
    enum Kind { Guest, Create, Check, Edit, Delete, Reorder } kind = Guest;
    qint64 id = 0;       // the task; for Create, the id the answer gave
    QString text;        // Create, Edit
    int count = 0;       // Check
    QList<qint64> order; // Reorder: every id of the list
    // The list after this write.
    TaskList after(TaskList tasks) const;
    QString describe() const;
};

// How an account on the server compares with what its client was told.
struct Verdict {
    bool reached = true;      // false: the server did not answer (it died); nothing was compared
    int acknowledged = 0;     // writes answered with success since the last check
    int lost = 0;             // of them, missing on the server
    bool unexplained = false; // the list matches no state the writes could have left
    QString detail;
};

// One client with an account of its own: it sends random writes (create, check off, edit,
// delete, reorder), one at a time, and keeps what the server answered with success. A write
// without an answer (the server died) may or may not have been made.
class WorkloadClient : public QObject {
    Q_OBJECT

public:
    WorkloadClient(int number, std::mt19937_64& random);

    // Sends up to `writes` writes to the server on `port`; stops at the first one that gets no
    // answer, or gets 503 (its outcome unknown too).
    void start(QNetworkAccessManager& network, quint16 port, int writes);
    bool busy() const { return !m_reply.isNull(); }
    // Unexpected answers (a refusal of a write that should have been taken).
    const QString& error() const { return m_error; }
    // Writes answered with success since the last check.
    int acknowledgedSinceCheck() const { return int(m_acknowledged.size()); }

    // Reads the account's list and compares it with the writes answered since the last check;
    // from then on the server's list is the client's. Waits (running the event loop).
    Verdict verify(QNetworkAccessManager& network, quint16 port);

signals:
    // A write was answered with success.
    void acknowledged();

private:
    void sendNext();
    void finished();
    TaskList current() const;
    Write pickWrite();

    int m_number;
    std::mt19937_64& m_random;
    QString m_device;
    QString m_token;
    TaskList m_base;                 // as the server held it at the last check
    QList<Write> m_acknowledged;     // since then, in order
    std::optional<Write> m_inFlight; // sent, not answered
    Write m_sending;
    QNetworkAccessManager* m_network = nullptr;
    quint16 m_port = 0;
    int m_left = 0;
    QPointer<QObject> m_reply;
    QString m_error;
};

} // namespace powercut
