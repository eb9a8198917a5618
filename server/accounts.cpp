/*
 * Handles accounts and their sign-ins. Endpoints validate their JSON bodies and headers, enforce
 * rate-limit buckets before costly or guessable work, hand password hashing to PasswordWork and
 * commit database changes in a transaction. Sign-ins end in issueToken, which upserts the device
 * row for the request's X-Device-Id and swaps in a fresh bearer token, storing only its hash;
 * authenticate and admit later find that hash and require the same device id. E-mailed six-digit
 * codes go through sendCode, checkCode and spendCode in that order: a code is checked before the
 * slow hash and deleted only inside the transaction that uses it.
 */
#include "accounts.h"

#include "crypto.h"
#include "database.h"
#include "mailer.h"
#include "options.h"
#include "password_work.h"
#include "platform/clock.h"
#include "rate_limiter.h"

#include <QRegularExpression>

namespace plodwise::server {

namespace {

// Codes expire 10 × 60 × 1000 = 600,000 ms, ten minutes, after sendCode stores them.
constexpr qint64 codeLifetimeMs = 10 * 60 * 1000;
// checkCode refuses a code once its row has 5 wrong tries, so the sixth check fails even with the
// right digits.
constexpr int codeMaxTries = 5;
// Purpose strings are kept in the codes table and in the cooldown bucket, so a verification code
// cannot be spent on a reset, nor the reverse.
const QString verifyPurpose = QStringLiteral("verify");
const QString resetPurpose = QStringLiteral("reset");

// Header texts that end up in the device list: printable, bounded.
QString cleanHeader(const QByteArray& raw, int maxLength) {
    // Decodes as UTF-8, trims, drops control characters, then cuts to maxLength UTF-16 units.
    QString text = QString::fromUtf8(raw).trimmed();
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return text.left(maxLength);
}

QString normalizedEmail(const QJsonObject& body) {
    // The pattern needs one @, no whitespace, and a dot somewhere after the @; 254 characters is
    // the upper bound checked below.
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    // Trimmed and lowered before the check, so differently cased forms of one address share an
    // account, the rate-limit buckets and the codes.
    const QString email = body::requiredString(body, QStringLiteral("email")).trimmed().toLower();
    if (email.size() > 254 || !pattern.match(email).hasMatch())
        throw HttpError::badRequest(QStringLiteral("Enter a valid e-mail address."));
    return email;
}

// The program's own rule: at least 8 characters with an ASCII letter and an ASCII digit.
void checkNewPassword(const QString& password) {
    // Lengths count UTF-16 units: 8 to 256 inclusive pass these two checks.
    if (password.size() < 8)
        throw HttpError::badRequest(QStringLiteral("The password needs at least 8 characters."));
    if (password.size() > 256)
        throw HttpError::badRequest(QStringLiteral("The password is too long."));
    bool letter = false;
    bool digit = false;
    // Only ASCII letters count, so accented letters alone do not satisfy the rule; abcdefgh fails
    // for want of a digit while abcdefg1 passes.
    for (QChar c : password) {
        letter = letter || (c.unicode() < 128 && c.isLetter());
        digit = digit || (c >= u'0' && c <= u'9');
    }
    if (!letter)
        throw HttpError::badRequest(QStringLiteral("The password needs a letter."));
    if (!digit)
        throw HttpError::badRequest(QStringLiteral("The password needs a digit."));
}

QString sixDigitCode(const QJsonObject& body, const QString& key) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{6}$"));
    // Surrounding spaces are trimmed; anything but exactly six ASCII digits is refused before any
    // code lookup.
    const QString code = body::requiredString(body, key).trimmed();
    if (!pattern.match(code).hasMatch())
        throw HttpError::badRequest(QStringLiteral("The code must be six digits."));
    return code;
}

QString deviceKey(const RequestContext& request) {
    const QString id = request.deviceId();
    if (id.isEmpty())
        throw HttpError::badRequest(QStringLiteral("The X-Device-Id header is required."));
    // The id must be non-empty, at most 128 characters and unchanged by cleanHeader, so one with
    // surrounding spaces or control characters is refused instead of being stored in an altered
    // form.
    if (id.size() > 128 || id != cleanHeader(id.toUtf8(), 128))
        throw HttpError::badRequest(QStringLiteral("The X-Device-Id header is not valid."));
    return id;
}

QString osName(const RequestContext& request) {
    // With both headers absent the joined text is a lone space, which trimming turns into an empty
    // name.
    return cleanHeader(
        request.header("X-Plodwise-OS") + ' ' + request.header("X-Plodwise-OS-Version"), 64);
}

QString addressBucket(const char* prefix, const RequestContext& request) {
    // Buckets are keyed by a purpose prefix plus the client address text, so guest, login and code
    // limits count apart for one address.
    return QLatin1String(prefix) + request.clientAddress().toString();
}

} // namespace

namespace {

// Columns shared by authenticate and holders; holderOf reads them by name, so the select list and
// holderOf must change together.
const QString sessionColumns =
    QStringLiteral("SELECT t.hash, t.user_id, t.device_id, d.device_key, u.is_guest, d.client,"
                   " d.os_name, u.sync_version FROM tokens t"
                   " JOIN devices d ON d.id = t.device_id"
                   " JOIN users u ON u.id = t.user_id");

// is_guest is read as an integer, and any non-zero value counts as a guest.
Accounts::Holder holderOf(const Row& row) {
    return {row.value("user_id").toLongLong(),     row.value("device_id").toLongLong(),
            row.value("device_key").toString(),    row.value("is_guest").toInt() != 0,
            row.value("client").toString(),        row.value("os_name").toString(),
            row.value("sync_version").toLongLong()};
}

} // namespace

QString Accounts::tokenHashOf(const RequestContext& request) {
    const QByteArray header = request.header("Authorization");
    // Only the exact, case-sensitive prefix "Bearer " (7 characters) is accepted; any other scheme
    // or an empty token gives 401 before the database is touched.
    const QByteArray token = header.startsWith("Bearer ") ? header.mid(7).trimmed() : QByteArray();
    if (token.isEmpty())
        throw HttpError(401, QStringLiteral("Sign-in required."));
    // The tokens table stores and is searched by this hash rather than the token itself.
    return crypto::tokenHash(QString::fromLatin1(token));
}

Session Accounts::authenticate(const RequestContext& request) {
    const QString hash = tokenHashOf(request);
    // A missing row becomes an empty optional, which admit turns into 401.
    const auto row = m_s.db.one(sessionColumns + QStringLiteral(" WHERE t.hash = ?"), {hash});
    return admit(request, row ? std::optional(holderOf(*row)) : std::nullopt);
}

QHash<QString, Accounts::Holder> Accounts::holders(const QStringList& hashes) {
    // Keys are the hashes that matched; hashes without a live token are absent from the map, and
    // an empty list binds as {} and finds nothing.
    QHash<QString, Holder> found;
    // Hashes are hex digits: as one bound array literal they make one statement, whatever
    // their number.
    m_s.db.each(sessionColumns + QStringLiteral(" WHERE t.hash = ANY (CAST(? AS TEXT[]))"),
                {u'{' + hashes.join(u',') + u'}'}, [&found](const Row& row) {
                    found.insert(row.value("hash").toString(), holderOf(row));
                });
    return found;
}

Session Accounts::admit(const RequestContext& request, const std::optional<Holder>& holder) {
    if (!holder)
        throw HttpError(401, QStringLiteral("The sign-in has expired or was revoked."));
    // A token only works from the installation that obtained it.
    if (!crypto::constantTimeEquals(holder->deviceKey.toUtf8(), request.deviceId().toUtf8()))
        throw HttpError(401, QStringLiteral("This sign-in belongs to another device."));

    // The session is built from the holder as read; the device update below changes only the
    // stored client and OS text.
    const Session session{holder->userId, holder->deviceId, holder->isGuest, holder->syncVersion};
    const QString client = cleanHeader(request.header("X-Plodwise-Client"), 32);
    const QString os = osName(request);
    // The device row is written only when a non-empty header differs from what is stored; an
    // absent header keeps the stored value, so ordinary requests cost no write.
    if ((!client.isEmpty() && client != holder->client) || (!os.isEmpty() && os != holder->os)) {
        m_s.db.run(QStringLiteral("UPDATE devices SET client = ?, os_name = ? WHERE id = ?"),
                   {client.isEmpty() ? holder->client : client, os.isEmpty() ? holder->os : os,
                    session.deviceId});
    }
    return session;
}

crypto::PasswordCost Accounts::passwordCost() const {
    // Both limits come from options; login compares stored hashes against this cost through
    // needsRehash.
    return {m_s.options.passwordOpsLimit, m_s.options.passwordMemLimitBytes};
}

QString Accounts::issueToken(qint64 userId, const RequestContext& request) {
    // Every caller here runs this inside a transaction, so the device upsert, the deletion of its
    // old token and the new token's insert commit or fail together.
    const qint64 now = m_s.clock.nowMs();
    QString client = cleanHeader(request.header("X-Plodwise-Client"), 32);
    // A missing client header is stored as unknown, whereas admit keeps the old value.
    if (client.isEmpty())
        client = QStringLiteral("unknown");
    // Upsert on (user_id, device_key): a repeat sign-in from one installation reuses its device
    // row and id, refreshing client, OS and last_login_at.
    const qint64 device =
        m_s.db
            .scalar(QStringLiteral("INSERT INTO devices (user_id, device_key, client, os_name,"
                                   " last_login_at, created_at) VALUES (?, ?, ?, ?, ?, ?)"
                                   " ON CONFLICT (user_id, device_key) DO UPDATE SET"
                                   " client = excluded.client, os_name = excluded.os_name,"
                                   " last_login_at = excluded.last_login_at RETURNING id"),
                    {userId, deviceKey(request), client, osName(request), now, now})
            .toLongLong();
    // One live token per account and device: a new sign-in replaces the old one.
    m_s.db.run(QStringLiteral("DELETE FROM tokens WHERE device_id = ?"), {device});
    // Only the hash is stored; the plain token leaves once, in the response, and cannot be read
    // back later.
    const QString token = crypto::newToken();
    m_s.db.run(QStringLiteral("INSERT INTO tokens (hash, user_id, device_id, created_at)"
                              " VALUES (?, ?, ?, ?)"),
               {crypto::tokenHash(token), userId, device, now});
    return token;
}

Response Accounts::tokenAnswer(qint64 userId, const std::optional<QString>& email,
                               const QString& token, int status) {
    // Guests have no e-mail, so email is written as JSON null rather than left out.
    return Response::json(
        QJsonObject{{QStringLiteral("token"), token},
                    {QStringLiteral("userId"), userId},
                    {QStringLiteral("email"), email ? QJsonValue(*email) : QJsonValue()}},
        status);
}

Response Accounts::guest(const RequestContext& request) {
    // Called only to reject a missing or malformed X-Device-Id with 400 before the address limit
    // is checked.
    deviceKey(request);
    const QString bucket = addressBucket("guest-ip:", request);
    m_s.limiter.enforce(bucket, m_s.options.limits.guestsPerAddressPerHour, 3600,
                        QStringLiteral("Too many guest accounts from this address; try again "
                                       "later."));
    // The user row and its first token are made in one transaction; the address bucket is recorded
    // only after the user insert, so requests refused earlier do not count.
    const auto [userId, token] = m_s.db.transaction([&] {
        const qint64 id =
            m_s.db
                .scalar(QStringLiteral("INSERT INTO users (email, password_hash, is_guest,"
                                       " created_at, created_date) VALUES (NULL, NULL, 1, ?, ?)"
                                       " RETURNING id"),
                        {m_s.clock.nowMs(), todayIso(m_s.clock)})
                .toLongLong();
        m_s.limiter.record(bucket);
        return std::pair(id, issueToken(id, request));
    });
    return tokenAnswer(userId, std::nullopt, token, 201);
}

QCoro::Task<QString> Accounts::dummyHash() {
    // Made on first use and kept in m_dummyHash for later calls; its password is 16 random hex
    // characters that no caller ever sees.
    if (m_dummyHash.isEmpty()) {
        const QString made = co_await m_s.passwords.hash(crypto::randomHex(16), passwordCost());
        m_dummyHash = made;
    }
    const QString hash = m_dummyHash;
    co_return hash;
}

void Accounts::rejectLogin(const QString& emailBucket, const QString& addressBucket) {
    // Both buckets count a failure, so many passwords tried for one e-mail, or many e-mails tried
    // from one address, each reach a limit.
    m_s.limiter.record(emailBucket);
    m_s.limiter.record(addressBucket);
    throw HttpError(401, QStringLiteral("Wrong e-mail or password."));
}

QCoro::Task<Response> Accounts::login(RequestContext request) {
    const QJsonObject body = request.jsonObject();
    const QString email = normalizedEmail(body);
    const QString password = body::requiredString(body, QStringLiteral("password"));
    const auto& limits = m_s.options.limits;
    const QString ipBucket = addressBucket("login-ip:", request);
    const QString emailBucket = QStringLiteral("login-email:") + email;
    const QString tooMany = QStringLiteral("Too many failed sign-ins; try again later.");
    // Both limits are checked before any password work, so a locked bucket answers at once without
    // spending a hash.
    m_s.limiter.enforce(ipBucket, limits.loginFailuresPerAddress, limits.loginWindowSeconds,
                        tooMany);
    m_s.limiter.enforce(emailBucket, limits.loginFailuresPerEmail, limits.loginWindowSeconds,
                        tooMany);
    // The device id is checked before the slow verify, so a sign-in that could not receive a token
    // fails early.
    deviceKey(request);
    const PasswordWork::Admission admission = m_s.passwords.admit(request.clientAddress());

    // Guest rows are excluded, since a guest is created with no e-mail or password.
    const auto row = m_s.db.one(
        QStringLiteral("SELECT id, password_hash FROM users WHERE email = ? AND is_guest = 0"),
        {email});
    // No such user and a user without a password both give an empty hash and take the dummy path.
    const QString hash = row ? row->value("password_hash").toString() : QString();
    if (hash.isEmpty()) {
        // Same work as a real check, so the answer time does not tell which addresses exist.
        const QString dummy = co_await dummyHash();
        const bool ignored = co_await m_s.passwords.verify(dummy, password);
        Q_UNUSED(ignored);
        rejectLogin(emailBucket, ipBucket);
    }
    // Reached only with a non-empty stored hash, since rejectLogin always throws.
    const bool right = co_await m_s.passwords.verify(hash, password);
    if (!right)
        rejectLogin(emailBucket, ipBucket);

    const qint64 userId = row->value("id").toLongLong();
    QString newHash;
    // A hash made at other settings than passwordCost is redone now, outside the transaction, so
    // the transaction does not wait on the slow hash.
    if (crypto::needsRehash(hash, passwordCost())) {
        const QString redone = co_await m_s.passwords.hash(password, passwordCost());
        newHash = redone;
    }
    const QString token = m_s.db.transaction([&] {
        // The password may have changed while it was being checked.
        const auto current =
            m_s.db.one(QStringLiteral("SELECT password_hash FROM users WHERE id = ?"), {userId});
        // A mismatch answers as a wrong password and records no failure.
        if (!current || current->value("password_hash").toString() != hash)
            throw HttpError(401, QStringLiteral("Wrong e-mail or password."));
        // Success resets only the e-mail bucket; the address bucket keeps its failures.
        m_s.limiter.clear(emailBucket);
        if (!newHash.isEmpty())
            m_s.db.run(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"),
                       {newHash, userId});
        return issueToken(userId, request);
    });
    co_return tokenAnswer(userId, email, token, 200);
}

QCoro::Task<Response> Accounts::registerAccount(RequestContext request) {
    const QJsonObject body = request.jsonObject();
    const QString email = normalizedEmail(body);
    const QString password = body::requiredString(body, QStringLiteral("password"));
    // All body checks run before any database lookup or hashing.
    checkNewPassword(password);
    const QString code = sixDigitCode(body, QStringLiteral("verificationCode"));
    deviceKey(request);
    const QString taken = QStringLiteral("An account with this e-mail already exists.");
    // An early 409 for a taken e-mail; it is repeated inside the transaction because another
    // registration can take the e-mail during the hash.
    if (m_s.db.one(QStringLiteral("SELECT id FROM users WHERE email = ?"), {email}))
        throw HttpError(409, taken);
    const PasswordWork::Admission admission = m_s.passwords.admit(request.clientAddress());
    // A wrong code raises its try count and throws here; a right one stays in place until
    // spendCode.
    const qint64 codeId = checkCode(email, verifyPurpose, code);

    const QString hash = co_await m_s.passwords.hash(password, passwordCost());
    const auto [userId, token] = m_s.db.transaction([&] {
        // Deleting the code first means two requests with one code cannot both register: only one
        // delete removes the row, and the other gets 400.
        spendCode(codeId);
        if (m_s.db.one(QStringLiteral("SELECT id FROM users WHERE email = ?"), {email}))
            throw HttpError(409, taken);
        const qint64 id =
            m_s.db
                .scalar(QStringLiteral("INSERT INTO users (email, password_hash, is_guest,"
                                       " created_at, created_date) VALUES (?, ?, 0, ?, ?)"
                                       " RETURNING id"),
                        {email, hash, m_s.clock.nowMs(), todayIso(m_s.clock)})
                .toLongLong();
        return std::pair(id, issueToken(id, request));
    });
    co_return tokenAnswer(userId, email, token, 201);
}

// Reads the user row afresh rather than trusting the session, so a deleted account gives 401;
// hasPassword is true for any non-empty stored hash.
Response Accounts::me(const Session& session) {
    const auto row =
        m_s.db.one(QStringLiteral("SELECT email, password_hash, is_guest FROM users WHERE id = ?"),
                   {session.userId});
    if (!row)
        throw HttpError(401, QStringLiteral("The sign-in has expired or was revoked."));
    const QVariant email = row->value("email");
    return Response::json(QJsonObject{
        {QStringLiteral("userId"), session.userId},
        {QStringLiteral("email"), email.isNull() ? QJsonValue() : email.toString()},
        {QStringLiteral("hasPassword"), !row->value("password_hash").toString().isEmpty()},
        {QStringLiteral("isGuest"), row->value("is_guest").toInt() != 0}});
}

Response Accounts::claimGuest(const RequestContext& request, const Session& session) {
    // Only a signed-in, non-guest account can receive tasks; the guest is named by its token in
    // the body.
    if (session.isGuest)
        throw HttpError(403, QStringLiteral("Sign in to an account before moving guest tasks."));
    const QJsonObject body = request.jsonObject();
    const QString guestToken = body::requiredString(body, QStringLiteral("guestToken")).trimmed();
    const auto row = m_s.db.one(QStringLiteral("SELECT t.user_id, u.is_guest, d.device_key"
                                               " FROM tokens t"
                                               " JOIN users u ON u.id = t.user_id"
                                               " JOIN devices d ON d.id = t.device_id"
                                               " WHERE t.hash = ?"),
                                {crypto::tokenHash(guestToken)});
    // The guest's token must have been issued to the same installation.
    if (!row || row->value("device_key").toString() != request.deviceId())
        throw HttpError::badRequest(QStringLiteral("The guest token is not valid."));
    const qint64 guestId = row->value("user_id").toLongLong();
    // is_guest rules out moving a registered account, and the id comparison below rejects passing
    // one's own token.
    if (row->value("is_guest").toInt() == 0)
        throw HttpError(403, QStringLiteral("Only a guest account can be moved."));
    if (guestId == session.userId)
        throw HttpError::badRequest(QStringLiteral("The guest token is not valid."));

    m_s.db.transaction([&] {
        // First, so the account's row stays locked against other writes until the commit.
        bumpSyncVersion(m_s.db, session.userId);
        // The cap applies to the sum: with a cap of 500, an account of 480 tasks and a guest of 30
        // give 510 and a 409, while exactly 500 is allowed.
        const qint64 total =
            m_s.db
                .scalar(QStringLiteral("SELECT COUNT(*) FROM tasks WHERE user_id IN (?, ?)"),
                        {session.userId, guestId})
                .toLongLong();
        const int cap = m_s.options.maxTasksPerAccount;
        if (total > cap)
            throw HttpError(409, QStringLiteral("An account holds at most %1 tasks; with the "
                                                "guest's tasks this one would hold %2.")
                                     .arg(cap)
                                     .arg(total));
        // The guest's tasks go after the account's own, in the guest's order.
        const qint64 end =
            m_s.db
                .scalar(QStringLiteral("SELECT COALESCE(MAX(sort_order), -1) + 1 FROM tasks"
                                       " WHERE user_id = ?"),
                        {session.userId})
                .toLongLong();
        // Shifting by end - first keeps the guest's order and gaps: account orders 0 to 4 give end
        // 5 and guest orders 2 and 3 give first 2, so the guest's become 5 and 6. An empty account
        // gives end 0, an empty guest first 0.
        const qint64 first =
            m_s.db
                .scalar(QStringLiteral("SELECT COALESCE(MIN(sort_order), 0) FROM tasks"
                                       " WHERE user_id = ?"),
                        {guestId})
                .toLongLong();
        m_s.db.run(QStringLiteral("UPDATE tasks SET user_id = ?, sort_order = sort_order + ?,"
                                  " updated_at = ? WHERE user_id = ?"),
                   {session.userId, end - first, m_s.clock.nowMs(), guestId});
        // The emptied guest account goes, and with it its tokens and devices.
        m_s.db.run(QStringLiteral("DELETE FROM users WHERE id = ?"), {guestId});
    });
    return Response::noContent();
}

void Accounts::sendCode(const RequestContext& request, const QString& email,
                        const QString& purpose) {
    const QJsonObject body = request.jsonObject();
    // lang is optional; an absent one is passed on as an empty string.
    const QString lang = body::optionalString(body, QStringLiteral("lang")).value_or(QString());
    // The cooldown bucket is per purpose and e-mail and allows one code per codeCooldownSeconds;
    // the address bucket caps codes per hour across all e-mails.
    const QString cooldownBucket = QStringLiteral("code-%1:%2").arg(purpose, email);
    const QString ipBucket = addressBucket("code-ip:", request);
    m_s.limiter.enforce(cooldownBucket, 1, m_s.options.limits.codeCooldownSeconds,
                        QStringLiteral("Please wait before asking for another code."));
    m_s.limiter.enforce(ipBucket, m_s.options.limits.codesPerAddressPerHour, 3600,
                        QStringLiteral("Too many codes were asked for; try again later."));
    const QString code = crypto::newCode();
    const QString salt = crypto::randomHex(16);
    // Deleting first leaves one live code per e-mail and purpose, with tries back at 0, so a new
    // code voids the old one.
    m_s.db.transaction([&] {
        m_s.db.run(QStringLiteral("DELETE FROM codes WHERE email = ? AND purpose = ?"),
                   {email, purpose});
        // Only the salted hash is stored; the plain code goes out only in the mail.
        m_s.db.run(QStringLiteral("INSERT INTO codes (email, purpose, salt, code_hash,"
                                  " expires_at, tries) VALUES (?, ?, ?, ?, ?, 0)"),
                   {email, purpose, salt, crypto::codeHash(salt, code),
                    m_s.clock.nowMs() + codeLifetimeMs});
        m_s.limiter.record(cooldownBucket);
        m_s.limiter.record(ipBucket);
    });
    // Mailed after the transaction, so a code is sent only once its row and both bucket records
    // are in place.
    m_s.mailer.send(codeMail(email, lang, purpose, code));
}

qint64 Accounts::checkCode(const QString& email, const QString& purpose, const QString& code) {
    const QString refused = QStringLiteral("The code is wrong or has expired.");
    const auto row = m_s.db.one(QStringLiteral("SELECT id, salt, code_hash, expires_at, tries"
                                               " FROM codes WHERE email = ? AND purpose = ?"),
                                {email, purpose});
    // Missing, expired (expires_at at or before now) and used-up codes all give the same 400 as a
    // wrong one, and add no try.
    if (!row || row->value("expires_at").toLongLong() <= m_s.clock.nowMs() ||
        row->value("tries").toInt() >= codeMaxTries)
        throw HttpError::badRequest(refused);
    const qint64 id = row->value("id").toLongLong();
    const QString expected = row->value("code_hash").toString();
    // Compared in constant time; a wrong code adds a try before throwing, so five wrong guesses
    // use up the code.
    if (!crypto::constantTimeEquals(
            crypto::codeHash(row->value("salt").toString(), code).toLatin1(),
            expected.toLatin1())) {
        m_s.db.run(QStringLiteral("UPDATE codes SET tries = tries + 1 WHERE id = ?"), {id});
        throw HttpError::badRequest(refused);
    }
    return id;
}

void Accounts::spendCode(qint64 codeId) {
    // run returns the number of deleted rows; 0 means the row was spent, or replaced by a newer
    // code, since checkCode.
    if (m_s.db.run(QStringLiteral("DELETE FROM codes WHERE id = ?"), {codeId}) != 1)
        throw HttpError::badRequest(QStringLiteral("The code is wrong or has expired."));
}

Response Accounts::sendVerificationCode(const RequestContext& request) {
    const QString email = normalizedEmail(request.jsonObject());
    // A registered e-mail gets a 409, and no verification code is mailed to it.
    if (m_s.db.one(QStringLiteral("SELECT id FROM users WHERE email = ?"), {email}))
        throw HttpError(409, QStringLiteral("An account with this e-mail already exists."));
    sendCode(request, email, verifyPurpose);
    return Response::noContent();
}

Response Accounts::sendResetCode(const RequestContext& request) {
    const QString email = normalizedEmail(request.jsonObject());
    // An unknown e-mail gets 400 and no mail.
    if (!m_s.db.one(QStringLiteral("SELECT id FROM users WHERE email = ?"), {email}))
        throw HttpError::badRequest(QStringLiteral("This e-mail is not registered."));
    sendCode(request, email, resetPurpose);
    return Response::noContent();
}

QCoro::Task<Response> Accounts::resetPassword(RequestContext request) {
    const QJsonObject body = request.jsonObject();
    const QString email = normalizedEmail(body);
    const QString code = sixDigitCode(body, QStringLiteral("verificationCode"));
    const QString password = body::requiredString(body, QStringLiteral("newPassword"));
    checkNewPassword(password);
    // The user is looked up before the code is checked, so an unregistered e-mail costs no code
    // try.
    const auto row = m_s.db.one(QStringLiteral("SELECT id FROM users WHERE email = ?"), {email});
    if (!row)
        throw HttpError::badRequest(QStringLiteral("This e-mail is not registered."));
    const qint64 userId = row->value("id").toLongLong();
    const PasswordWork::Admission admission = m_s.passwords.admit(request.clientAddress());
    const qint64 codeId = checkCode(email, resetPurpose, code);

    const QString hash = co_await m_s.passwords.hash(password, passwordCost());
    m_s.db.transaction([&] {
        // The code is spent in the same transaction that writes the new hash.
        spendCode(codeId);
        m_s.db.run(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"),
                   {hash, userId});
        // Whoever knew the old password is signed out everywhere.
        m_s.db.run(QStringLiteral("DELETE FROM tokens WHERE user_id = ?"), {userId});
        // Clearing the e-mail's sign-in failures lets the new password work despite a lockout; no
        // token is returned, so the caller signs in anew.
        m_s.limiter.clear(QStringLiteral("login-email:") + email);
    });
    co_return Response::noContent();
}

QCoro::Task<Response> Accounts::changePassword(RequestContext request, Session session) {
    if (session.isGuest)
        throw HttpError(403, QStringLiteral("A guest account has no password; register "
                                            "instead."));
    const QJsonObject body = request.jsonObject();
    // An absent currentPassword counts as empty.
    const QString current =
        body::optionalString(body, QStringLiteral("currentPassword")).value_or(QString());
    const QString password = body::requiredString(body, QStringLiteral("newPassword"));
    checkNewPassword(password);
    const auto row = m_s.db.one(
        QStringLiteral("SELECT email, password_hash FROM users WHERE id = ?"), {session.userId});
    if (!row)
        throw HttpError(401, QStringLiteral("The sign-in has expired or was revoked."));
    const QString email = row->value("email").toString();
    const QString hash = row->value("password_hash").toString();
    const QString emailBucket = QStringLiteral("login-email:") + email;
    const auto& limits = m_s.options.limits;
    const QString wrong = QStringLiteral("The current password is wrong.");
    // Shares the login-email bucket with login, so wrong current passwords here and failed
    // sign-ins add up against one limit.
    m_s.limiter.enforce(emailBucket, limits.loginFailuresPerEmail, limits.loginWindowSeconds,
                        QStringLiteral("Too many wrong passwords; try again later."));
    const PasswordWork::Admission admission = m_s.passwords.admit(request.clientAddress());
    // An empty current password is only right for an account that has none.
    bool currentOk = hash.isEmpty() && current.isEmpty();
    // With a stored hash the given password is verified, empty or not; without one, any non-empty
    // current password is wrong.
    if (!hash.isEmpty()) {
        const bool verified = co_await m_s.passwords.verify(hash, current);
        currentOk = verified;
    }
    if (!currentOk) {
        m_s.limiter.record(emailBucket);
        throw HttpError(401, wrong);
    }
    // Hashed outside the transaction, as in login, so the transaction does not wait on it.
    const QString newHash = co_await m_s.passwords.hash(password, passwordCost());
    const QString token = m_s.db.transaction([&] {
        // The password or this sign-in may have changed while the passwords were hashed.
        const auto now =
            m_s.db.one(QStringLiteral("SELECT u.password_hash FROM users u JOIN tokens t"
                                      " ON t.user_id = u.id WHERE u.id = ? AND t.device_id = ?"),
                       {session.userId, session.deviceId});
        if (!now)
            throw HttpError(401, QStringLiteral("The sign-in has expired or was revoked."));
        // A changed hash means another change or reset finished in between, and this one is
        // refused as a wrong password.
        if (now->value("password_hash").toString() != hash)
            throw HttpError(401, wrong);
        m_s.db.run(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"),
                   {newHash, session.userId});
        // Other installations must sign in with the new password.
        m_s.db.run(QStringLiteral("DELETE FROM tokens WHERE user_id = ?"), {session.userId});
        // All tokens were deleted just above, so the new token for this device is the account's
        // only live sign-in.
        return issueToken(session.userId, request);
    });
    co_return tokenAnswer(session.userId, email, token, 200);
}

} // namespace plodwise::server
