#pragma once

#include "options.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

namespace plodwise::server {

struct Mail {
    QString to;
    QString language; // one of en, zh, es, pt, ja, ko
    QString purpose;  // "verify" or "reset"
    QString subject;
    QString text;
};

// The code mail in the asked language (English for any other).
Mail codeMail(const QString& to, const QString& language, const QString& purpose,
              const QString& code);
// The message in RFC 5322 form, UTF-8 text, as it goes to the outbox or over SMTP.
QByteArray renderMail(const Mail& mail, const QString& from, qint64 nowMs);

class Mailer {
public:
    virtual ~Mailer() = default;
    // Hands the mail over; delivery problems are logged (without the code), not thrown.
    virtual void send(const Mail& mail) = 0;
};

// Writes each mail as one owner-only .eml file into a folder.
class OutboxMailer final : public Mailer {
public:
    explicit OutboxMailer(QString folder);
    void send(const Mail& mail) override;

private:
    QString m_folder;
    quint64 m_sequence = 0;
};

// Sends each mail over its own SMTP connection (STARTTLS or implicit TLS; never plain text).
class SmtpMailer final : public QObject, public Mailer {
public:
    explicit SmtpMailer(SmtpSettings settings, QObject* parent = nullptr);
    void send(const Mail& mail) override;

private:
    SmtpSettings m_settings;
};

std::unique_ptr<Mailer> makeMailer(const ServerOptions& options);

} // namespace plodwise::server
