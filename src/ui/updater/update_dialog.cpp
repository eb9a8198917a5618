#include "updater/update_dialog.h"

#include "api/errors.h"
#include "i18n/i18n.h"
#include "kit/hover_button.h"
#include "kit/panel.h"
#include "kit/progress_track.h"
#include "kit/spinner.h"
#include "state/fire_and_forget.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "updater/updater_service.h"

#include <QCoro/QCoroTimer>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace plodwise {
namespace {

const QString kConnectionMessage =
    QStringLiteral("Couldn't reach the update server. Check your connection and try again.");
const QString kDownloadMessage = QStringLiteral("The download failed. Please try again.");
// Padding inside the release notes box.
constexpr int kNotesPadding = 10;
// Room between the lines of a dialog body.
constexpr int kBodyGap = 10;

QString colourCss(const QColor& colour) {
    return QStringLiteral("color:%1;").arg(colour.name());
}

// Body text in the dialog's reading size, one and a half lines apart.
QLabel* bodyText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setText(
        QStringLiteral("<div style=\"line-height:150%\">%1</div>")
            .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"))));
    label->setWordWrap(true);
    label->setFont(theme::uiFont(theme::bodyFontSize));
    label->setStyleSheet(colourCss(theme::textSecondary));
    return label;
}

// A small turning circle followed by a message.
QWidget* statusRow(const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kBodyGap);
    auto* spinner = new Spinner(row, theme::statusSpinnerSize);
    spinner->setFixedSize(theme::statusSpinnerSize + 2, theme::statusSpinnerSize + 2);
    layout->addWidget(spinner, 0, Qt::AlignVCenter);
    // One line: without the body's line spacing it centres beside the circle.
    auto* label = new QLabel(text, row);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme::uiFont(theme::bodyFontSize));
    label->setStyleSheet(colourCss(theme::textSecondary));
    layout->addWidget(label, 1);
    return row;
}

// Small underlined text that runs an action; lighter under the pointer. Its text starts at
// its left edge, in line with the text above; the focus ring keeps inside on that side.
class ManualLink : public HoverButton {
public:
    ManualLink(const QString& label, QWidget* parent)
        : HoverButton(parent) {
        setText(label);
        QFont f = theme::uiFont(theme::smallFontSize);
        f.setUnderline(true);
        setFont(f);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        const int reach = theme::focusRingReach;
        return {fm.horizontalAdvance(text()) + reach, fm.height() + 2 * reach};
    }

protected:
    QRectF bodyRect() const override {
        return QRectF(rect()).adjusted(0, theme::focusRingReach, -theme::focusRingReach,
                                       -theme::focusRingReach);
    }
    qreal bodyRadius() const override { return 3; }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(mixColour(theme::accentBlue, theme::accentBluePale, hoverProgress()));
        p.drawText(bodyRect(), Qt::AlignLeft | Qt::AlignVCenter, text());
        paintFocusRing(p);
    }
};

// The release notes in a bordered box that scrolls beyond its greatest height.
QWidget* notesBox(const QString& notes, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("notes"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // no unnamed Tab stop; the wheel scrolls it
    scroll->setStyleSheet(QStringLiteral("QScrollArea#notes{background:%1;border:1px solid %2;"
                                         "border-radius:%3px;}")
                              .arg(theme::pageBackground.name(), theme::cardOutline.name())
                              .arg(theme::buttonRadius));
    theme::styleScrollBars(scroll);
    auto* text = new QLabel(notes, scroll);
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setFont(theme::uiFont(theme::smallFontSize));
    text->setStyleSheet(colourCss(theme::textSecondary) +
                        QStringLiteral("background:transparent;"));
    text->setContentsMargins(kNotesPadding, kNotesPadding, kNotesPadding, kNotesPadding);
    // As high as the notes need, up to the limit; the rest scrolls. Sized before it takes the
    // text, so it decides on its scroll bar at its real size.
    const int width = theme::updateDialogWidth - 2 * theme::dialogPaddingX;
    text->ensurePolished();
    const int needed = text->heightForWidth(width - 2) + 2; // within the 1-pixel border
    scroll->setFixedSize(width, qMin(needed, theme::releaseNotesMaxHeight));
    if (needed <= theme::releaseNotesMaxHeight)
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(text);
    text->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QCoro::Task<void> runCheck(QPointer<UpdateDialog> dialog, std::shared_ptr<UpdaterService> service,
                           QString currentVersion) {
    try {
        // Made apart and awaited by name: GCC 12 destroys some temporaries of a co_await
        // expression twice.
        const QCoro::Task<std::optional<UpdateInfo>> checking = service->check(currentVersion);
        std::optional<UpdateInfo> info = co_await checking;
        if (dialog)
            dialog->showResult(std::move(info));
    } catch (...) {
        logFailure("checking for updates", std::current_exception());
        if (dialog)
            dialog->showFailure(kConnectionMessage);
    }
}

QCoro::Task<void> runDownload(QPointer<UpdateDialog> dialog,
                              std::shared_ptr<UpdaterService> service, UpdateInfo info) {
    try {
        const UpdaterService::Progress onProgress = [dialog](qint64 got, qint64 total) {
            if (dialog)
                dialog->showProgress(got, total);
        };
        const QCoro::Task<QString> downloading = service->download(info, onProgress);
        const QString path = co_await downloading;
        if (!dialog)
            co_return;
        dialog->showApplying();
        co_await QCoro::sleepFor(std::chrono::milliseconds(400));
        if (!dialog)
            co_return;
        const QCoro::Task<void> applying = service->apply(info, path);
        co_await applying;
    } catch (...) {
        logFailure("downloading and applying an update", std::current_exception());
        if (dialog)
            dialog->showFailure(kDownloadMessage);
    }
}

} // namespace

UpdateDialog::UpdateDialog(QString currentVersion, std::shared_ptr<UpdaterService> service,
                           QUrl webSite, OpenUrl openUrl, QWidget* parent)
    : ModalCard(QString(), theme::updateDialogWidth, true, parent)
    , m_currentVersion(std::move(currentVersion))
    , m_service(std::move(service))
    , m_webSite(std::move(webSite))
    , m_openUrl(std::move(openUrl)) {
    connect(this, &ModalCard::closeRequested, this, &UpdateDialog::close);
    // Every phase fits a window of the smallest size (long notes scroll in their own box), and
    // a bar left over from the previous phase's size would only narrow the body.
    scrollArea()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rebuild();
}

void UpdateDialog::start(LayerHandle layer) {
    m_layer = layer;
    fireAndForget(runCheck(QPointer<UpdateDialog>(this), m_service, m_currentVersion),
                  "checking for updates");
}

void UpdateDialog::startPackaged(LayerHandle layer) {
    m_layer = layer;
    setPhase(UpdatePhase::packaged);
}

void UpdateDialog::showResult(std::optional<UpdateInfo> info) {
    if (m_phase != UpdatePhase::checking)
        return;
    m_info = std::move(info);
    setPhase(m_info ? UpdatePhase::available : UpdatePhase::upToDate);
}

double UpdateDialog::progress() const {
    return m_total > 0 ? std::clamp(double(m_received) / double(m_total), 0.0, 1.0) : 0.0;
}

void UpdateDialog::showProgress(qint64 received, qint64 total) {
    // Without a known size the bar stays where it is.
    if (m_phase != UpdatePhase::downloading || total <= 0)
        return;
    m_received = received;
    m_total = total;
    if (m_bar)
        m_bar->showCount(m_received, m_total);
    if (auto* label = qobject_cast<QLabel*>(m_percent.data()))
        label->setText(QString::number(std::lround(progress() * 100)) +
                       QStringLiteral("%  ·  Plodwise ") + newVersionText());
}

void UpdateDialog::showApplying() {
    if (m_phase == UpdatePhase::downloading)
        setPhase(UpdatePhase::applying);
}

void UpdateDialog::showFailure(const QString& message) {
    m_error = message;
    setPhase(UpdatePhase::error);
}

void UpdateDialog::setPhase(UpdatePhase phase) {
    m_phase = phase;
    rebuild();
    emit phaseChanged(phase);
}

QString UpdateDialog::currentVersionText() const {
    return m_currentVersion.isEmpty() ? QStringLiteral("—") : m_currentVersion;
}

QString UpdateDialog::newVersionText() const {
    return m_info && !m_info->version.isEmpty() ? m_info->version : QStringLiteral("—");
}

QWidget* UpdateDialog::buildBody() {
    auto* body = new QWidget;
    // As wide as the card's inside: the scroll area measures wrapped text at the body's hinted
    // width, and a narrower hint would make it scroll when everything fits.
    body->setMinimumWidth(theme::updateDialogWidth - 2 * theme::dialogPaddingX);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kBodyGap);
    const auto link = [this, body, layout](const QString& label) {
        auto* manual = new ManualLink(label, body);
        connect(manual, &QAbstractButton::clicked, this, &UpdateDialog::openManual);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(manual);
        row->addStretch();
        layout->addLayout(row);
    };
    switch (m_phase) {
    case UpdatePhase::checking:
        layout->addWidget(statusRow(QStringLiteral("Contacting the update server…"), body));
        break;
    case UpdatePhase::upToDate:
        layout->addWidget(bodyText(
            QStringLiteral("You're on the latest version (") + currentVersionText() + ").", body));
        break;
    case UpdatePhase::available: {
        auto* headline = new QLabel(body);
        headline->setObjectName(QStringLiteral("headline"));
        headline->setTextFormat(Qt::RichText);
        headline->setWordWrap(true);
        headline->setFont(theme::uiFont(theme::bodyFontSize, QFont::Bold));
        headline->setStyleSheet(colourCss(theme::textPrimary));
        headline->setText(
            QStringLiteral("<b>Plodwise <span style=\"color:%1\">%2</span> is "
                           "available.</b>")
                .arg(theme::accentGreenLight.name(), newVersionText().toHtmlEscaped()));
        layout->addWidget(headline);
        auto* current = new QLabel(QStringLiteral("You're on ") + currentVersionText() + ".", body);
        current->setTextFormat(Qt::PlainText);
        current->setFont(theme::uiFont(theme::smallFontSize));
        current->setStyleSheet(colourCss(theme::textTertiary));
        layout->addWidget(current);
        const QString notes = m_info ? m_info->notes.trimmed() : QString();
        if (!notes.isEmpty())
            layout->addWidget(notesBox(notes, body));
        link(QStringLiteral("Trouble updating? Download manually"));
        break;
    }
    case UpdatePhase::downloading: {
        auto* bar = new ProgressTrack(body);
        bar->setAccessibleName(I18n::t(QStringLiteral("updates.downloadProgress")));
        bar->showCount(m_received, m_total);
        m_bar = bar;
        layout->addWidget(bar);
        auto* percent = new QLabel(body);
        percent->setObjectName(QStringLiteral("percent"));
        percent->setFont(theme::uiFont(theme::smallFontSize));
        percent->setStyleSheet(colourCss(theme::textTertiary));
        percent->setText(QString::number(std::lround(progress() * 100)) +
                         QStringLiteral("%  ·  Plodwise ") + newVersionText());
        m_percent = percent;
        layout->addWidget(percent);
        break;
    }
    case UpdatePhase::applying:
        layout->addWidget(
            statusRow(QStringLiteral("Restarting Plodwise to finish the update…"), body));
        break;
    case UpdatePhase::error:
        layout->addWidget(bodyText(m_error, body));
        link(QStringLiteral("Download the latest from our website"));
        break;
    case UpdatePhase::packaged:
        layout->addWidget(bodyText(I18n::t(QStringLiteral("updates.packagedBody")), body));
        break;
    }
    return body;
}

void UpdateDialog::rebuild() {
    static const QHash<UpdatePhase, QString> titles{
        {UpdatePhase::checking, QStringLiteral("Checking for updates")},
        {UpdatePhase::upToDate, QStringLiteral("You're up to date")},
        {UpdatePhase::available, QStringLiteral("Update available")},
        {UpdatePhase::downloading, QStringLiteral("Downloading update")},
        {UpdatePhase::applying, QStringLiteral("Installing update")},
        {UpdatePhase::error, QStringLiteral("Update failed")},
    };
    setTitle(m_phase == UpdatePhase::packaged ? I18n::t(QStringLiteral("updates.packagedTitle"))
                                              : titles.value(m_phase));
    QWidget* body = buildBody();
    setBody(body);
    // Shown now, so the card measures the new body rather than an unshown one.
    body->show();

    // The old buttons may be the ones whose click got us here: they go later.
    QHBoxLayout* row = footer();
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    QList<DialogButton*> buttons;
    switch (m_phase) {
    case UpdatePhase::upToDate:
    case UpdatePhase::packaged:
        buttons.append(outlinedButton(QStringLiteral("OK"), this));
        connect(buttons.back(), &QAbstractButton::clicked, this, &UpdateDialog::close);
        break;
    case UpdatePhase::available: {
        buttons.append(outlinedButton(QStringLiteral("Later"), this));
        connect(buttons.back(), &QAbstractButton::clicked, this, &UpdateDialog::close);
        buttons.append(primaryButton(QStringLiteral("Download & Install"), this));
        // The ampersand is part of the label, not a keyboard mnemonic.
        buttons.back()->setShortcut(QKeySequence());
        connect(buttons.back(), &QAbstractButton::clicked, this, &UpdateDialog::downloadAndInstall);
        break;
    }
    case UpdatePhase::error:
        buttons.append(outlinedButton(QStringLiteral("Close"), this));
        connect(buttons.back(), &QAbstractButton::clicked, this, &UpdateDialog::close);
        break;
    case UpdatePhase::checking:
    case UpdatePhase::downloading:
    case UpdatePhase::applying:
        break;
    }
    if (!buttons.isEmpty())
        row->addStretch();
    for (DialogButton* button : buttons) {
        row->addWidget(button);
        button->show(); // the card may be on screen already
    }
    setFooterVisible(!buttons.isEmpty());

    const bool closable = m_phase != UpdatePhase::downloading && m_phase != UpdatePhase::applying;
    setCloseVisible(closable);
    setDismissable(closable);
    updateGeometry();
    if (m_layer.isOpen()) {
        // Measured with fonts and styles applied, so the first frame has the final size.
        ensurePolished();
        layout()->activate();
        m_layer.relayout();
        // The focus goes to the main action, so Enter takes it.
        if (!buttons.isEmpty())
            buttons.back()->setFocus(Qt::OtherFocusReason);
    }
}

bool UpdateDialog::event(QEvent* event) {
    const bool handled = ModalCard::event(event);
    // Texts measure their final height only once laid out and polished; the layer then takes
    // the card's new size.
    if (event->type() == QEvent::LayoutRequest && m_layer.isOpen() &&
        sizeHint().height() != height())
        m_layer.relayout();
    return handled;
}

void UpdateDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        if (m_bar)
            m_bar->setAccessibleName(I18n::t(QStringLiteral("updates.downloadProgress")));
        // The packaged note is the one translated body.
        if (m_phase == UpdatePhase::packaged)
            rebuild();
    }
    ModalCard::changeEvent(event);
}

void UpdateDialog::downloadAndInstall() {
    if (m_phase != UpdatePhase::available || !m_info)
        return;
    // A release this platform cannot install itself is downloaded by hand.
    if (!m_service->canApply(*m_info)) {
        openManual();
        close();
        return;
    }
    m_received = 0;
    m_total = 0;
    setPhase(UpdatePhase::downloading);
    fireAndForget(runDownload(QPointer<UpdateDialog>(this), m_service, *m_info),
                  "downloading an update");
}

void UpdateDialog::openManual() {
    // Failures are ignored: the dialog has nothing better to offer.
    if (m_openUrl)
        m_openUrl(m_info ? m_info->manualDownloadUrl(m_webSite) : m_webSite);
}

void UpdateDialog::close() {
    m_layer.close();
}

LayerHandle showUpdateDialog(QWidget* window, const QString& currentVersion,
                             std::shared_ptr<UpdaterService> service, const QUrl& webSite,
                             UpdateDialog::OpenUrl openUrl) {
    auto* dialog =
        new UpdateDialog(currentVersion, std::move(service), webSite, std::move(openUrl));
    const LayerHandle layer = openModal(window, dialog);
    dialog->start(layer);
    return layer;
}

LayerHandle showUpdateDialog(QWidget* window, const QString& currentVersion,
                             const DeploymentSettings& settings) {
    if (!settings.packageManager.isEmpty()) {
        auto* dialog = new UpdateDialog(currentVersion, nullptr, settings.webSite, {});
        const LayerHandle layer = openModal(window, dialog);
        dialog->startPackaged(layer);
        return layer;
    }
    return showUpdateDialog(window, currentVersion,
                            std::make_shared<UpdaterService>(UpdaterService::configFor(settings)),
                            settings.webSite,
                            [](const QUrl& url) { QDesktopServices::openUrl(url); });
}

} // namespace plodwise
