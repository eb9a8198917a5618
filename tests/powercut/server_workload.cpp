/*
 * Simulates clients of the task server and checks what survives a cut. Each WorkloadClient keeps a
 * model of its own task list, a base list plus the writes the server acknowledged, which
 * Write::after replays. start() begins a chain in which sendNext() sends one random write and
 * finished() records the answer and sends the next, until the writes run out, an error is recorded
 * or the server stops answering. verify() then reads the server's list and accepts it when it
 * equals the acknowledged state, that state plus the write still unanswered, or an earlier state,
 * which counts the lost writes. The server's list then becomes the base of the next round.
 */
#include "server_workload.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>

namespace powercut {

namespace {

// Every created task gets this target, and a check picks a count from 0 to it inclusive.
constexpr int targetCount = 5;
// Below this many tasks a client always creates; it creates on the roll only while below
// mostTasks.
constexpr int fewestTasks = 2;
constexpr int mostTasks = 8;
const QByteArray desktopKey = "56f66e62c8da46ed5111d7fff81924bb6a38ecaad8cc2f36";

// GET carries no body; other methods send the compact JSON of body, an empty object by default.
// The Authorization header is left out when token is empty, as for the guest sign-up.
QNetworkReply* send(QNetworkAccessManager& network, quint16 port, const QString& device,
                    const QString& token, const QByteArray& method, const QString& path,
                    const QJsonObject& body = {}) {
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/%2").arg(port).arg(path)));
    request.setRawHeader("X-Device-Id", device.toUtf8());
    request.setRawHeader("X-Plodwise-Client", "desktop");
    request.setRawHeader("X-Plodwise-Desktop-Key", desktopKey);
    request.setRawHeader("Content-Type", "application/json");
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setTransferTimeout(20000);
    if (method == "GET")
        return network.get(request);
    return network.sendCustomRequest(request, method,
                                     QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// 0 when no HTTP answer came, since the missing attribute converts to 0; finished() and verify()
// read 0 as "no answer".
int statusOf(QNetworkReply* reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Lists tasks as id:text:checked, e.g. [3:task 1-42:2 4:task 1-7:0].
QString describe(const TaskList& tasks) {
    QStringList parts;
    for (const Task& t : tasks)
        parts.append(QStringLiteral("%1:%2:%3").arg(t.id).arg(t.text).arg(t.checked));
    return u'[' + parts.join(u' ') + u']';
}

} // namespace

// Works on a copy and returns it; a write naming an id not in the list leaves the list as it was.
TaskList Write::after(TaskList tasks) const {
    const auto at =
        std::find_if(tasks.begin(), tasks.end(), [this](const Task& t) { return t.id == id; });
    switch (kind) {
    case Guest:
        break;
    case Create:
        // A new task goes to the top of the list.
        tasks.prepend({id, text, 0});
        break;
    case Check:
        if (at != tasks.end())
            at->checked = count;
        break;
    case Edit:
        if (at != tasks.end())
            at->text = text;
        break;
    case Delete:
        if (at != tasks.end())
            tasks.erase(at);
        break;
    // Rebuilds the list in the sequence of order, skipping ids it does not hold and dropping tasks
    // not named: [1,2,3] with order [3,1] gives [3,1].
    case Reorder: {
        TaskList ordered;
        for (qint64 taskId : order) {
            for (const Task& t : tasks) {
                if (t.id == taskId)
                    ordered.append(t);
            }
        }
        tasks = ordered;
        break;
    }
    }
    return tasks;
}

QString Write::describe() const {
    // Indexed by kind, so these names must follow the kinds' values from Guest at 0 to Reorder at
    // 5.
    static const char* names[] = {"guest", "create", "check", "edit", "delete", "reorder"};
    return QStringLiteral("%1 %2").arg(QLatin1String(names[kind])).arg(id);
}

WorkloadClient::WorkloadClient(int number, std::mt19937_64& random)
    : m_number(number)
    , m_random(random)
    , m_device(QStringLiteral("powercut-client-%1").arg(number)) {}

// Only acknowledged writes count; the one still in flight is left out.
TaskList WorkloadClient::current() const {
    TaskList tasks = m_base;
    for (const Write& write : m_acknowledged)
        tasks = write.after(tasks);
    return tasks;
}

// Without a token the default write signs up a guest. Otherwise a roll of 0 to 99 picks the write:
// a create below fewestTasks tasks, or on a roll under 25 below mostTasks tasks; then check under
// 55, edit under 70, delete under 85, reorder above. With 8 tasks a roll of 10 gives a check.
// anyTask only runs when the list holds at least two tasks.
Write WorkloadClient::pickWrite() {
    Write write;
    if (m_token.isEmpty())
        return write; // a guest account first
    const TaskList tasks = current();
    std::uniform_int_distribution<int> percent(0, 99);
    const int roll = percent(m_random);
    const auto anyTask = [&] {
        return tasks[std::uniform_int_distribution<qsizetype>(0, tasks.size() - 1)(m_random)].id;
    };
    const auto someText = [&] {
        return QStringLiteral("task %1-%2").arg(m_number).arg(m_random() % 100000);
    };
    if (tasks.size() < fewestTasks || (roll < 25 && tasks.size() < mostTasks)) {
        write.kind = Write::Create;
        write.text = someText();
    } else if (roll < 55) {
        write.kind = Write::Check;
        write.id = anyTask();
        write.count = std::uniform_int_distribution<int>(0, targetCount)(m_random);
    } else if (roll < 70) {
        write.kind = Write::Edit;
        write.id = anyTask();
        write.text = someText();
    } else if (roll < 85) {
        write.kind = Write::Delete;
        write.id = anyTask();
    } else {
        write.kind = Write::Reorder;
        for (const Task& t : tasks)
            write.order.append(t.id);
        std::shuffle(write.order.begin(), write.order.end(), m_random);
    }
    return write;
}

// With a write still unanswered no second one is sent: its finished() goes on with the new count.
void WorkloadClient::start(QNetworkAccessManager& network, quint16 port, int writes) {
    m_network = &network;
    m_port = port;
    m_left = writes;
    if (!m_inFlight)
        sendNext();
}

void WorkloadClient::sendNext() {
    if (m_left <= 0 || !m_error.isEmpty())
        return;
    --m_left;
    m_sending = pickWrite();
    // Kept until a 2xx answer arrives, so verify() can allow for a write the server may or may not
    // have applied.
    m_inFlight = m_sending;
    QNetworkReply* reply = nullptr;
    switch (m_sending.kind) {
    case Write::Guest:
        reply = send(*m_network, m_port, m_device, {}, "POST", QStringLiteral("auth/guest"));
        break;
    case Write::Create:
        reply = send(*m_network, m_port, m_device, m_token, "POST", QStringLiteral("tasks"),
                     {{"text", m_sending.text}, {"type", "once"}, {"targetCount", targetCount}});
        break;
    case Write::Check:
        reply = send(*m_network, m_port, m_device, m_token, "PATCH",
                     QStringLiteral("tasks/%1/check").arg(m_sending.id),
                     {{"checkedCount", m_sending.count}});
        break;
    case Write::Edit:
        reply = send(*m_network, m_port, m_device, m_token, "PUT",
                     QStringLiteral("tasks/%1").arg(m_sending.id), {{"text", m_sending.text}});
        break;
    case Write::Delete:
        reply = send(*m_network, m_port, m_device, m_token, "DELETE",
                     QStringLiteral("tasks/%1").arg(m_sending.id));
        break;
    case Write::Reorder: {
        QJsonArray ids;
        for (qint64 id : m_sending.order)
            ids.append(id);
        reply = send(*m_network, m_port, m_device, m_token, "PUT", QStringLiteral("tasks/order"),
                     {{"ids", ids}});
        break;
    }
    }
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, &WorkloadClient::finished);
}

void WorkloadClient::finished() {
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    reply->deleteLater();
    m_reply = nullptr;
    const int status = statusOf(reply);
    // The chain stops, but m_inFlight is kept, so verify() accepts either outcome.
    if (status == 0 || status == 503) {
        // No answer, or the database went away meanwhile: made or not, nobody knows.
        m_left = 0;
        return;
    }
    if (status < 200 || status >= 300) {
        m_error = QStringLiteral("client %1: %2 answered %3: %4")
                      .arg(m_number)
                      .arg(m_sending.describe())
                      .arg(status)
                      .arg(QString::fromUtf8(reply->readAll()));
        m_left = 0;
        return;
    }
    const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
    m_inFlight.reset();
    // A new account starts empty, so the whole model is reset.
    if (m_sending.kind == Write::Guest) {
        m_token = answer.value("token").toString();
        m_base.clear();
        m_acknowledged.clear();
    } else {
        if (m_sending.kind == Write::Create)
            m_sending.id = answer.value("id").toInteger();
        m_acknowledged.append(m_sending);
    }
    emit acknowledged();
    // Sending only from the previous answer keeps each client to one request at a time.
    sendNext();
}

// Setting m_left to 0 stops the chain in case an answer still arrives.
Verdict WorkloadClient::verify(QNetworkAccessManager& network, quint16 port) {
    Verdict verdict;
    verdict.acknowledged = int(m_acknowledged.size());
    m_left = 0;
    if (m_token.isEmpty()) {
        m_inFlight.reset(); // a guest account nobody was told of
        return verdict;
    }

    QNetworkReply* reply = send(network, port, m_device, m_token, "GET", QStringLiteral("tasks"));
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const int status = statusOf(reply);
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    // Unreachable: the model and the unanswered write are both kept for a later verify().
    if (status == 0) {
        verdict.reached = false;
        return verdict;
    }
    const std::optional<Write> inFlight = m_inFlight;
    m_inFlight.reset();
    if (status == 401) {
        // The account itself, answered with its token, is gone.
        verdict.lost = verdict.acknowledged + 1;
        verdict.detail = QStringLiteral("client %1: the account is gone").arg(m_number);
        m_token.clear();
        m_base.clear();
        m_acknowledged.clear();
        return verdict;
    }
    if (status != 200) {
        verdict.unexplained = true;
        verdict.detail = QStringLiteral("client %1: reading the list answered %2: %3")
                             .arg(m_number)
                             .arg(status)
                             .arg(QString::fromUtf8(body));
        return verdict;
    }
    TaskList server;
    for (const QJsonValue& value : QJsonDocument::fromJson(body).array()) {
        const QJsonObject t = value.toObject();
        server.append({t.value("id").toInteger(), t.value("text").toString(),
                       t.value("checkedCount").toInt()});
    }

    // The states the answered writes passed through, the last one first.
    QList<TaskList> states{m_base};
    for (const Write& write : m_acknowledged)
        states.append(write.after(states.last()));
    const TaskList& all = states.last();
    bool matched = server == all;
    if (!matched && inFlight && inFlight->kind != Write::Guest) {
        if (inFlight->kind == Write::Create) {
            // Made, with an id nobody was told.
            matched = !server.isEmpty() && server.front().text == inFlight->text &&
                      server.front().checked == 0 && server.mid(1) == all &&
                      std::none_of(all.begin(), all.end(),
                                   [&](const Task& t) { return t.id == server.front().id; });
        } else {
            matched = server == inFlight->after(all);
        }
    }
    if (!matched) {
        verdict.unexplained = true;
        // Searches earlier states newest first; with 3 acknowledged writes (4 states) a server
        // equal to states[1] gives lost = 4 - 1 - 1 = 2.
        for (qsizetype kept = states.size() - 2; kept >= 0; --kept) {
            if (states[kept] == server) {
                verdict.unexplained = false;
                verdict.lost = int(states.size() - 1 - kept);
                break;
            }
        }
        if (verdict.unexplained)
            verdict.lost = qMax(1, verdict.acknowledged);
        QStringList writes;
        for (const Write& write : m_acknowledged)
            writes.append(write.describe());
        verdict.detail =
            QStringLiteral("client %1: the server holds %2, the answered writes "
                           "(%3) left %4")
                .arg(m_number)
                .arg(describe(server), writes.join(QStringLiteral(", ")), describe(all));
    }
    // Whatever the verdict, the next round builds on what the server holds now.
    m_base = server;
    m_acknowledged.clear();
    return verdict;
}

} // namespace powercut
