// A copy the system's package manager installed: it knows so from its package's note, reads
// its settings from /etc, and its Check for Updates says where updates come from instead of
// fetching, downloading or replacing anything.
#include "fake_http_server.h"
#include "i18n/i18n.h"
#include "kit/overlay_host.h"
#include "platform/deployment_settings.h"
#include "platform/package_install.h"
#include "updater/update_dialog.h"
#include "updater/updater_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace plodwise;

namespace {

// Writes <prefix>/share/plodwise/installed-by; a null `content` writes none.
QString installUnder(const QTemporaryDir& dir, const char* content) {
    const QString prefix = dir.filePath(QStringLiteral("usr"));
    QDir().mkpath(prefix + QStringLiteral("/bin"));
    if (content) {
        QDir().mkpath(prefix + QStringLiteral("/share/plodwise"));
        QFile note(prefix + QStringLiteral("/share/plodwise/installed-by"));
        note.open(QIODevice::WriteOnly);
        note.write(content);
    }
    return prefix + QStringLiteral("/bin/plodwise");
}

QStringList labelTexts(QWidget* root) {
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisible())
            texts << label->text();
    return texts;
}

QStringList buttonTexts(QWidget* root) {
    QStringList texts;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->isVisible() && !button->text().isEmpty())
            texts << button->text();
    return texts;
}

} // namespace

class TstPackagedUpdates : public QObject {
    Q_OBJECT

private slots:
    void theNoteNamesThePackageManager_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("manager");
        QTest::newRow("none: a release archive or a build") << QByteArray() << false << QString();
        QTest::newRow("apt") << QByteArray("apt\n") << true << QString("apt");
        // A note that says nothing readable still says "packaged": never update over it.
        QTest::newRow("empty") << QByteArray("") << true << QString("package manager");
        QTest::newRow("not a name")
            << QByteArray("rm -rf /\n") << true << QString("package manager");
    }
    void theNoteNamesThePackageManager() {
        QFETCH(QByteArray, content);
        QFETCH(bool, written);
        QFETCH(QString, manager);
        QTemporaryDir dir;
        const QString executable = installUnder(dir, written ? content.constData() : nullptr);
        QCOMPARE(packageManagerOf(executable), manager);
    }

    void aPackagedCopyReadsItsSettingsFromTheSystemsFolder() {
        QCOMPARE(packagedSettingsFile(QStringLiteral("/usr/bin/plodwise")),
                 QStringLiteral("/etc/plodwise/plodwise.json"));
        QCOMPARE(packagedSettingsFile(QStringLiteral("/opt/plodwise/bin/plodwise")),
                 QStringLiteral("/opt/plodwise/etc/plodwise/plodwise.json"));
    }

    // The dialog says where updates come from, in the program's language, and asks nothing of
    // the update server; the same dialog of an unpackaged copy does ask (the control).
    void checkForUpdatesSaysThePackageManagerBringsThem_data() {
        QTest::addColumn<QString>("code");
        for (const char* code : {"en", "ja"})
            QTest::newRow(code) << QString::fromLatin1(code);
    }
    void checkForUpdatesSaysThePackageManagerBringsThem() {
        QFETCH(QString, code);
        I18n::load(code);
        FakeHttpServer server;
        server.setFor(QStringLiteral("GET /updates/manifest.json"),
                      FakeHttpServer::Reply{200, R"({"version":"99.0.0","url":"a.zip"})"});
        DeploymentSettings settings;
        settings.updateManifestUrl =
            QUrl(QStringLiteral("http://127.0.0.1:%1/updates/manifest.json").arg(server.port()));
        QWidget window;
        window.resize(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        settings.packageManager = QStringLiteral("apt");
        LayerHandle layer = showUpdateDialog(&window, QStringLiteral("0.1.0"), settings);
        auto* dialog = qobject_cast<UpdateDialog*>(layer.content());
        QVERIFY(dialog);
        QCOMPARE(dialog->phase(), UpdatePhase::packaged);
        QVERIFY(labelTexts(dialog).join('\n').contains(
            I18n::t(QStringLiteral("updates.packagedTitle"))));
        QVERIFY(labelTexts(dialog).join('\n').contains(QStringLiteral("sudo apt upgrade")));
        QCOMPARE(buttonTexts(dialog).filter(QStringLiteral("Download")), QStringList());
        QCOMPARE(buttonTexts(dialog), QStringList{QStringLiteral("OK")});
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (button->isVisible() && button->text() == QLatin1String("OK"))
                QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(!layer.isOpen());

        // The control: the same settings but for the package ask the server once.
        settings.packageManager.clear();
        layer = showUpdateDialog(&window, QStringLiteral("0.1.0"), settings);
        QVERIFY(server.waitForRequests(1));
        QTRY_COMPARE(qobject_cast<UpdateDialog*>(layer.content())->phase(), UpdatePhase::available);
        QCOMPARE(server.requests().size(), 1); // none came from the packaged copy's dialog
        layer.close();
        I18n::load(QStringLiteral("en"));
    }
};

QTEST_MAIN(TstPackagedUpdates)
#include "tst_packaged_updates.moc"
