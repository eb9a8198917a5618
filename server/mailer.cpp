/*
 * Builds verification and reset code mails and sends them either over SMTP or as .eml files in a
 * folder; makeMailer chooses between the two. codeMail picks the localized texts, and renderMail
 * turns a Mail into a plain-text message with headers that both mailers send. SmtpMailer starts
 * one SmtpSession per mail. The session moves through the SMTP steps one reply at a time, requires
 * TLS before login or sending, and deletes itself when it ends or fails. Failures are logged with
 * only the recipient's domain.
 */
#include "mailer.h"

#include "crypto.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <QSslSocket>
#include <QTimer>
#include <QtDebug>

namespace plodwise::server {

namespace {

struct MailTexts {
    const char* verifySubject;
    const char* resetSubject;
    const char* body; // %1 = the code
};

// Built on first call. codeMail falls back to "en" for any language missing here.
const QHash<QString, MailTexts>& texts() {
    static const QHash<QString, MailTexts> table{
        {QStringLiteral("en"),
         {"Your Plodwise verification code", "Your Plodwise password reset code",
          "Your code is %1.\n\nIt expires in 10 minutes. If you did not ask for it, you can "
          "ignore this message."}},
        {QStringLiteral("zh"),
         {"你的 Plodwise 验证码", "你的 Plodwise 密码重置验证码",
          "你的验证码是 %1。\n\n验证码 10 分钟内有效。如果这不是你本人的操作，请忽略此邮件。"}},
        {QStringLiteral("es"),
         {"Tu código de verificación de Plodwise",
          "Tu código para restablecer la contraseña de Plodwise",
          "Tu código es %1.\n\nCaduca en 10 minutos. Si no lo has pedido, puedes ignorar este "
          "mensaje."}},
        {QStringLiteral("pt"),
         {"Seu código de verificação do Plodwise", "Seu código para redefinir a senha do Plodwise",
          "Seu código é %1.\n\nEle expira em 10 minutos. Se você não o pediu, ignore esta "
          "mensagem."}},
        {QStringLiteral("ja"),
         {"Plodwise の確認コード", "Plodwise のパスワード再設定コード",
          "確認コードは %1 です。\n\n有効期限は 10 分です。心当たりがない場合は、このメールを"
          "無視してください。"}},
        {QStringLiteral("ko"),
         {"Plodwise 인증 코드", "Plodwise 비밀번호 재설정 코드",
          "인증 코드는 %1입니다.\n\n10분 후에 만료됩니다. 요청하지 않으셨다면 이 메일을 "
          "무시하세요."}},
    };
    return table;
}

// Subjects go out as base64 UTF-8 encoded words so that non-ASCII text fits in a header. For
// example, "Hi" becomes "=?UTF-8?B?SGk=?=".
QByteArray encodedWord(const QString& text) {
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

// With no '@', lastIndexOf gives -1 and the whole address is returned.
QString domainOf(const QString& address) {
    return address.mid(address.lastIndexOf(u'@') + 1);
}

// One SMTP conversation for one mail; deletes itself when done.
class SmtpSession final : public QObject {
public:
    SmtpSession(const SmtpSettings& settings, const Mail& mail, QObject* parent)
        : QObject(parent)
        , m_settings(settings)
        , m_to(mail.to)
        , m_message(renderMail(mail, settings.from, QDateTime::currentMSecsSinceEpoch())) {
        connect(&m_socket, &QSslSocket::readyRead, this, &SmtpSession::onReadyRead);
        // Once TLS is up, the encrypted signal sends EHLO, which is how the conversation resumes
        // after STARTTLS.
        connect(&m_socket, &QSslSocket::encrypted, this, [this] { command("EHLO plodwise"); });
        connect(&m_socket, &QSslSocket::errorOccurred, this,
                [this] { finish(m_socket.errorString()); });
        m_timeout.setSingleShot(true);
        connect(&m_timeout, &QTimer::timeout, this,
                [this] { finish(QStringLiteral("timed out")); });
        // The 30 seconds cover the whole conversation, since the timer is never restarted.
        m_timeout.start(30000);
        if (settings.implicitTls)
            m_socket.connectToHostEncrypted(settings.host, settings.port);
        else
            m_socket.connectToHost(settings.host, settings.port);
    }

private:
    enum class Step { Greeting, Ehlo, StartTls, Auth, MailFrom, RcptTo, Data, Body, Quit };

    void command(const QByteArray& line) { m_socket.write(line + "\r\n"); }

    void onReadyRead() {
        while (m_socket.canReadLine()) {
            const QByteArray line = m_socket.readLine().trimmed();
            if (line.size() < 3)
                return finish(QStringLiteral("malformed reply"));
            // Continuation lines such as "250-x" and "250-STARTTLS" followed by "250 OK" are
            // gathered into one text. step is called once, at the final line, with code 250 and
            // text "x\nSTARTTLS\nOK".
            if (line.size() > 3 && line[3] == '-') {
                m_replyText += line.mid(4) + '\n';
                continue; // more lines of the same reply follow
            }
            m_replyText += line.mid(4);
            const int code = line.left(3).toInt();
            const QByteArray text = m_replyText;
            m_replyText.clear();
            step(code, text);
        }
    }

    void step(int code, const QByteArray& text) {
        const auto expect = [&](int wanted) {
            // Only the first digit is compared, so any 2xx reply satisfies both expect(250) and
            // expect(235).
            if (code / 100 == wanted / 100)
                return true;
            finish(QStringLiteral("server answered %1").arg(code));
            return false;
        };
        switch (m_step) {
        case Step::Greeting:
            if (!expect(220))
                return;
            m_step = Step::Ehlo;
            command("EHLO plodwise");
            return;
        case Step::Ehlo:
            if (!expect(250))
                return;
            // On a connection that is not yet encrypted, the session stops unless STARTTLS is
            // offered, so neither login nor mail is sent before TLS.
            if (!m_socket.isEncrypted()) {
                if (!text.toUpper().contains("STARTTLS"))
                    return finish(QStringLiteral("the server offers no STARTTLS"));
                m_step = Step::StartTls;
                command("STARTTLS");
                return;
            }
            if (!m_settings.user.isEmpty()) {
                m_step = Step::Auth;
                // AUTH PLAIN carries an empty authorization id, the user and the password, joined
                // by NUL bytes and base64 encoded.
                const QByteArray plain =
                    '\0' + m_settings.user.toUtf8() + '\0' + m_settings.password.toUtf8();
                command("AUTH PLAIN " + plain.toBase64());
                return;
            }
            // With no user name, control falls into Auth. The m_step check there skips the 235
            // test, since no AUTH was sent.
            [[fallthrough]];
        case Step::Auth:
            if (m_step == Step::Auth && !expect(235))
                return;
            m_step = Step::MailFrom;
            command("MAIL FROM:<" + m_settings.from.toUtf8() + ">");
            return;
        case Step::StartTls:
            if (!expect(220))
                return;
            m_step = Step::Ehlo;
            m_socket.startClientEncryption(); // "encrypted" sends EHLO again
            return;
        case Step::MailFrom:
            if (!expect(250))
                return;
            m_step = Step::RcptTo;
            command("RCPT TO:<" + m_to.toUtf8() + ">");
            return;
        case Step::RcptTo:
            if (!expect(250))
                return;
            m_step = Step::Data;
            command("DATA");
            return;
        case Step::Data: {
            if (!expect(354))
                return;
            m_step = Step::Body;
            QByteArray body = m_message;
            // Each line that starts with a dot gets a second dot, so the server does not read it
            // as the end of the data.
            body.replace("\r\n.", "\r\n.."); // dot-stuffing
            m_socket.write(body + "\r\n.\r\n");
            return;
        }
        case Step::Body:
            if (!expect(250))
                return;
            m_step = Step::Quit;
            command("QUIT");
            return;
        case Step::Quit:
            // The reply to QUIT ends the session whatever its code.
            finish({});
            return;
        }
    }

    void finish(const QString& problem) {
        if (m_done)
            return;
        // m_done keeps finish to a single run, since a socket error, the timeout and the last
        // reply can each call it.
        m_done = true;
        if (!problem.isEmpty())
            qWarning("mail to a recipient at %s failed: %s", qPrintable(domainOf(m_to)),
                     qPrintable(problem));
        m_timeout.stop();
        m_socket.abort();
        // deleteLater rather than delete, because finish runs inside a signal from the session's
        // own socket or timer.
        deleteLater();
    }

    SmtpSettings m_settings;
    QString m_to;
    QByteArray m_message;
    QSslSocket m_socket;
    QTimer m_timeout;
    Step m_step = Step::Greeting;
    QByteArray m_replyText;
    bool m_done = false;
};

} // namespace

Mail codeMail(const QString& to, const QString& language, const QString& purpose,
              const QString& code) {
    const QString lang = texts().contains(language) ? language : QStringLiteral("en");
    const MailTexts& t = texts()[lang];
    Mail mail;
    mail.to = to;
    mail.language = lang;
    mail.purpose = purpose;
    mail.subject =
        QString::fromUtf8(purpose == QLatin1String("reset") ? t.resetSubject : t.verifySubject);
    mail.text = QString::fromUtf8(t.body).arg(code);
    return mail;
}

QByteArray renderMail(const Mail& mail, const QString& from, qint64 nowMs) {
    // UTC with the C locale, so day and month names are English whatever the server's locale.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC);
    QByteArray out;
    out += "From: " + from.toUtf8() + "\r\n";
    out += "To: " + mail.to.toUtf8() + "\r\n";
    out += "Subject: " + encodedWord(mail.subject) + "\r\n";
    out += "Date: " +
           QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toUtf8() +
           " +0000\r\n";
    out += "Message-ID: <" + crypto::randomHex(12).toUtf8() + "@plodwise>\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=utf-8\r\n";
    out += "Content-Transfer-Encoding: 8bit\r\n";
    out += "Content-Language: " + mail.language.toUtf8() + "\r\n";
    out += "X-Plodwise-Purpose: " + mail.purpose.toUtf8() + "\r\n";
    out += "\r\n";
    QByteArray text = mail.text.toUtf8();
    // Line ends are first folded to "\n" and then expanded, so both "\r\n" and "\n" become a
    // single "\r\n" with no doubling.
    text.replace("\r\n", "\n").replace("\n", "\r\n");
    out += text + "\r\n";
    return out;
}

OutboxMailer::OutboxMailer(QString folder)
    : m_folder(std::move(folder)) {
    QDir().mkpath(m_folder);
}

void OutboxMailer::send(const Mail& mail) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Names sort in the order the mails were written.
    const QString name = QStringLiteral("%1-%2-%3-%4.eml")
                             .arg(now)
                             .arg(++m_sequence, 6, 10, QLatin1Char('0'))
                             .arg(mail.purpose, crypto::randomHex(6));
    // QSaveFile writes to a temporary file and renames it on commit, so the folder never shows a
    // half-written mail.
    QSaveFile file(QDir(m_folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("outbox: cannot write %s", qPrintable(file.fileName()));
        return;
    }
    // Owner-only permissions, since each file holds a code.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(renderMail(mail, QStringLiteral("no-reply@plodwise.invalid"), now));
    if (!file.commit())
        qWarning("outbox: cannot write %s", qPrintable(file.fileName()));
}

SmtpMailer::SmtpMailer(SmtpSettings settings, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings)) {}

void SmtpMailer::send(const Mail& mail) {
    // send returns before the mail goes out. The session deletes itself when done, and failures
    // are only logged.
    new SmtpSession(m_settings, mail, this);
}

std::unique_ptr<Mailer> makeMailer(const ServerOptions& options) {
    // SMTP when settings are given; otherwise mails go to the outbox folder.
    if (options.smtp)
        return std::make_unique<SmtpMailer>(*options.smtp);
    return std::make_unique<OutboxMailer>(options.outboxDir);
}

} // namespace plodwise::server
