#include "home/quick_add_field.h"

#include "editor/editor_controls.h"
#include "editor/editor_style.h"
#include "i18n/i18n.h"
#include "state/app_state.h"
#include "state/fire_and_forget.h"
#include "theme/app_theme.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>
#include <functional>

namespace plodwise {
namespace es = editorstyle;
namespace {

// The line is as tall as the editor's title field.
constexpr int kLineHeight = es::fieldHeight + 4;
// Room between the text and the line's sides; on the right the busy arc sits in it.
constexpr int kPaddingX = 12;
constexpr int kBusySide = 18;
// Space between the line and the preview and error lines under it.
constexpr int kLineGap = 6;
// How strongly a recognised part tints the field behind it (of 255), and how far the tint
// reaches past the glyphs above and below.
constexpr int kTintAlpha = 70;
constexpr int kTintReachY = 3;
// The tint's corners.
constexpr int kTintRadius = theme::barRadius;

// Each kind has the colour the rest of the program gives it: when is blue, the reminder amber
// as the bell, the count green as the check-offs.
QColor tintOf(QuickAddPart::Kind kind) {
    QColor colour = kind == QuickAddPart::Kind::time    ? theme::amber
                    : kind == QuickAddPart::Kind::count ? theme::accentGreen
                                                        : theme::accentBlue;
    colour.setAlpha(kTintAlpha);
    return colour;
}

// The look of the app's one-line fields (the account forms'): a dark fill drawn by the line
// itself under the tints, the card outline, and the focus ring's width and colour on focus.
QString lineSheet() {
    return QStringLiteral("QLineEdit{color:%1;background:transparent;border:1px solid %2;"
                          "border-radius:%3px;padding:0 %4px 0 %5px;font-size:%6px;"
                          "selection-background-color:%7;}"
                          "QLineEdit:focus{border:%8px solid %9;}")
        .arg(theme::textPrimary.name(), es::inputOutline.name())
        .arg(theme::buttonRadius)
        .arg(kPaddingX + kBusySide)
        .arg(kPaddingX)
        .arg(theme::bodyFontSize)
        .arg(theme::accentBlue.name())
        .arg(theme::focusRingWidth)
        .arg(theme::focusRing.name());
}

QString errorText(const QString& key) {
    return I18n::t(key, {{QStringLiteral("max"), kQuickAddTitleMax}});
}

} // namespace

// The line: paints its fill and the parts' tints under the text, and takes Escape.
class QuickAddEdit : public QLineEdit {
public:
    explicit QuickAddEdit(QWidget* parent)
        : QLineEdit(parent) {}

    void setParts(const QList<QuickAddPart>& parts) {
        m_parts = parts;
        update();
    }

    // Where each part's tint goes, in the line's coordinates (none while composing).
    QList<QPair<QuickAddPart::Kind, QRectF>> tints() const {
        QList<QPair<QuickAddPart::Kind, QRectF>> out;
        const QString shown = displayText();
        if (m_composing || m_parts.isEmpty() || shown != text())
            return out;
        QTextLayout layout(shown, font());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        if (!line.isValid())
            return out;
        // The line edit places its text by its own scroll; its cursor rectangle tells where.
        // The rectangle reaches 5 px left of the cursor's x (as QLineEdit draws it).
        const qreal offset = cursorRect().x() + 5 - line.cursorToX(cursorPosition());
        const QFontMetricsF metrics(font());
        const qreal middle = cursorRect().center().y();
        const qreal top = middle - metrics.height() / 2 - kTintReachY;
        const qreal height = metrics.height() + 2 * kTintReachY;
        const QRectF inside = QRectF(rect()).adjusted(2, 2, -2, -2);
        for (const QuickAddPart& part : m_parts) {
            const qreal a = offset + line.cursorToX(int(part.start));
            const qreal b = offset + line.cursorToX(int(part.start + part.length));
            const QRectF r =
                QRectF(std::min(a, b) - 1, top, std::abs(b - a) + 2, height).intersected(inside);
            if (!r.isEmpty())
                out.append({part.kind, r});
        }
        return out;
    }

    std::function<void()> onEscape;

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath body;
            body.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme::buttonRadius,
                                theme::buttonRadius);
            p.fillPath(body, es::inputFill);
            for (const auto& [kind, r] : tints()) {
                QPainterPath tint;
                tint.addRoundedRect(r, kTintRadius, kTintRadius);
                p.fillPath(tint, tintOf(kind));
            }
        }
        QLineEdit::paintEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && onEscape) {
            onEscape();
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    void inputMethodEvent(QInputMethodEvent* event) override {
        // While a word is being composed the shown text is not the parsed one.
        m_composing = !event->preeditString().isEmpty();
        QLineEdit::inputMethodEvent(event);
        update();
    }

private:
    QList<QuickAddPart> m_parts;
    bool m_composing = false;
};

QuickAddField::QuickAddField(AppState& app, QWidget* parent)
    : QWidget(parent)
    , m_app(app) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kLineGap);

    m_edit = new QuickAddEdit(this);
    m_edit->setFixedHeight(kLineHeight);
    m_edit->setStyleSheet(lineSheet());
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::PlaceholderText, theme::placeholder);
    m_edit->setPalette(palette);
    m_edit->onEscape = [this] {
        leave();
    };
    column->addWidget(m_edit);
    // No focus proxy: a wrapper that reports the line's focus as its own would be a second
    // focused node for assistive tools.

    m_busy = new BusyArc(m_edit);
    m_busy->hide();

    m_preview = new QLabel(this);
    m_preview->setStyleSheet(QStringLiteral("color:%1;").arg(theme::textTertiary.name()));
    m_preview->setContentsMargins(kPaddingX, 0, kPaddingX, 0);
    m_preview->setWordWrap(true);
    m_preview->hide();
    column->addWidget(m_preview);

    m_error = new QLabel(this);
    m_error->setStyleSheet(QStringLiteral("color:%1;").arg(es::errorText.name()));
    m_error->setContentsMargins(kPaddingX, 0, kPaddingX, 0);
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);

    connect(m_edit, &QLineEdit::textChanged, this, &QuickAddField::reparse);
    // What was wrong was wrong with the line as it stood.
    connect(m_edit, &QLineEdit::textEdited, this, [this] { setError(QString()); });
    connect(m_edit, &QLineEdit::returnPressed, this, &QuickAddField::submit);
    // Also when hosted outside the main window, which passes the switch on to its widgets.
    connect(&m_app.locale(), &LocaleController::changed, this, &QuickAddField::retranslate);
    retranslate();
}

QLineEdit* QuickAddField::lineEdit() const {
    return m_edit;
}

void QuickAddField::focusField() {
    m_edit->setFocus(Qt::ShortcutFocusReason);
    m_edit->selectAll();
}

QString QuickAddField::preview() const {
    return m_preview->isHidden() ? QString() : m_preview->text();
}

QString QuickAddField::error() const {
    return m_error->isHidden() ? QString() : m_error->text();
}

void QuickAddField::reparse() {
    const QString line = m_edit->text();
    m_parsed = parseQuickAdd(line, I18n::code(), m_app.clock());
    m_edit->setParts(m_parsed.parts);
    const QString preview = line.trimmed().isEmpty() ? QString() : describeQuickAdd(m_parsed.draft);
    m_preview->setText(preview);
    m_preview->setVisible(!preview.isEmpty());
    describe();
}

// A reader hears what the line will make, and what is wrong with it, as it hears the line.
void QuickAddField::describe() {
    QStringList lines;
    for (const QLabel* label : {m_preview, m_error}) {
        if (!label->text().isEmpty())
            lines << label->text();
    }
    m_edit->setAccessibleDescription(lines.join(QLatin1Char('\n')));
}

void QuickAddField::retranslate() {
    // Chinese, Japanese and Korean each draw with their own face.
    m_edit->setFont(theme::uiFont(theme::bodyFontSize));
    m_preview->setFont(theme::uiFont(theme::smallFontSize));
    m_error->setFont(theme::uiFont(theme::smallFontSize, QFont::Medium));
    m_edit->setAccessibleName(I18n::t(QStringLiteral("quickAdd.field.name")));
    m_edit->setPlaceholderText(
        I18n::t(QStringLiteral("quickAdd.field.placeholder"),
                {{QStringLiteral("example"), I18n::t(QStringLiteral("quickAdd.field.example"))}}));
    m_busy->setAccessibleName(I18n::t(QStringLiteral("home.loading")));
    if (!m_errorKey.isEmpty())
        m_error->setText(errorText(m_errorKey));
    // The line is read in the new language's words.
    reparse();
}

void QuickAddField::setError(const QString& key) {
    m_errorKey = key;
    m_error->setText(key.isEmpty() ? QString() : errorText(key));
    m_error->setVisible(!key.isEmpty());
    describe();
}

void QuickAddField::setSending(bool sending) {
    m_sending = sending;
    // The line stays as sent until the answer comes: it is cleared on success.
    m_edit->setReadOnly(sending);
    m_busy->setGeometry(m_edit->width() - kPaddingX - kBusySide, (m_edit->height() - kBusySide) / 2,
                        kBusySide, kBusySide);
    m_busy->setVisible(sending);
}

void QuickAddField::submit() {
    if (m_sending)
        return;
    if (m_edit->text().trimmed().isEmpty()) {
        setError(QString());
        return; // Enter on an empty line adds nothing and complains of nothing
    }
    reparse(); // the day may have turned since the last key
    if (m_parsed.titleClipped) {
        setError(QStringLiteral("quickAdd.field.titleTooLong"));
        return;
    }
    const DraftRequest request = buildCreateRequest(m_parsed.draft, m_app.clock());
    if (!request.ok()) {
        setError(request.errorKey);
        return;
    }
    setError(QString());
    setSending(true);
    fireAndForget(create(m_app, QPointer<QuickAddField>(this), request.body),
                  "adding a task from the quick-add line");
}

QCoro::Task<void> QuickAddField::create(AppState& app, QPointer<QuickAddField> field,
                                        QJsonObject body) {
    bool failed = false;
    try {
        co_await app.tasks().create(body);
    } catch (...) {
        logFailure("adding a task from the quick-add line", std::current_exception());
        failed = true;
    }
    if (!field) // the field's window has closed meanwhile
        co_return;
    field->finishSend(failed);
}

void QuickAddField::finishSend(bool failed) {
    setSending(false);
    if (failed) {
        setError(QStringLiteral("toast.couldNotAddTask"));
        return;
    }
    m_edit->clear();
    emit added();
}

void QuickAddField::leave() {
    // A line on its way stays until its answer comes: cleared then, or kept with the failure.
    if (!m_sending)
        m_edit->clear();
    setError(QString());
    emit left();
}

void QuickAddField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace plodwise
