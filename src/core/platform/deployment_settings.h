#pragma once

#include <QString>
#include <QUrl>

namespace plodwise {

// Which sign-in the deployment's page at signInPageUrl offers in the browser.
enum class BrowserSignIn {
    none,   // nothing beyond the dialog's own e-mail and password (the reference server)
    google, // Google's sign-in: the dialog offers "Continue with Google"
};

// The values that differ between deployments. Read from plodwise.json beside the executable
// (for a copy the system's package manager installed: /etc/plodwise/plodwise.json); every
// value it does not give falls back to the local reference server.
struct DeploymentSettings {
    QUrl apiBaseUrl{QStringLiteral("http://127.0.0.1:8787/api")};
    QUrl signInPageUrl{QStringLiteral("http://127.0.0.1:8787/connect.html")};
    QUrl updateManifestUrl{QStringLiteral("http://127.0.0.1:8787/updates/manifest.json")};
    QUrl webSite{QStringLiteral("http://127.0.0.1:8787/")};
    QString clientKind = QStringLiteral("desktop");
    // Identifies this desktop build to the server; 48 lower-case hexadecimal characters.
    QString desktopKey = QStringLiteral("56f66e62c8da46ed5111d7fff81924bb6a38ecaad8cc2f36");
    // Ed25519 public key (hex) that signs update downloads; empty: no update is trusted.
    QString publisherKey;
    // "google" in the file; absent or empty: none. The dialog promises only what is offered.
    BrowserSignIn browserSignIn = BrowserSignIn::none;
    // Not from the file: the package manager that installed this copy, which then also brings
    // its updates; empty for a copy the program updates itself.
    QString packageManager;

    // Reads the JSON file; a missing or unreadable file, or a member of the wrong type, keeps
    // the default of that member.
    static DeploymentSettings fromFile(const QString& path);
    // The settings of the running executable: plodwise.json in its folder, or the system's
    // file when a package installed it.
    static DeploymentSettings load();
};

} // namespace plodwise
