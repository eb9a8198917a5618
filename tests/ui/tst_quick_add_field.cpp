#include "editor/task_editor.h"
#include "home/add_button.h"
#include "home/hero_card.h"
#include "home/home_screen.h"
#include "home/quick_add_field.h"
#include "home/section_list.h"
#include "home/task_row.h"
#include "i18n/i18n.h"
#include "theme/app_theme.h"
#include "theme/palette.h"

#include "screenshot_check.h"
#include "shell_test_kit.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace plodwise;
using Reply = FakeHttpServer::Reply;
using Kind = QuickAddPart::Kind;

namespace {

const QString kPost = QStringLiteral("POST /api/tasks");
const QString kExample = QStringLiteral("Water the plants every Mon and Thu at 7pm x2");

qint64 ms(int y, int mo, int d, int h, int mi) {
    return berlinAt(y, mo, d, h, mi).toMSecsSinceEpoch();
}

QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

// A signed-in state (Monday 2025-03-10, 09:00 in Berlin) and the field alone in a window, as
// a small window of its own would hold it; the server creates what it is sent.
struct Field {
    StateFixture f;
    QWidget window;
    QuickAddField* field = nullptr;

    Field() {
        f.signedInWith({});
        f.server.setFor(kPost, Reply{201, R"({"id":99,"text":"Created","type":"once"})"});
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(20, 20, 20, 20);
        field = new QuickAddField(*f.app, &window);
        layout->addWidget(field);
        layout->addStretch();
        window.setStyleSheet(QStringLiteral("background:%1;").arg(theme::pageBackground.name()));
        window.resize(560, 160);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the window was not exposed");
        field->focusField();
    }

    QLineEdit* line() const { return field->lineEdit(); }
    void type(const QString& text) { QTest::keyClicks(line(), text); }
    void enter() { QTest::keyClick(line(), Qt::Key_Return); }
};

// Text as an input method hands it over once a word is composed (QTest types ASCII only).
void commit(QWidget* widget, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(widget, &event);
}

// Share of the pixels of `area` in `image` that show `colour` (within a small tolerance).
double shareOf(const QImage& image, const QRect& area, const QColor& colour) {
    int hits = 0;
    int all = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++all;
            hits += nearColour(image.pixelColor(x, y), colour, 6) ? 1 : 0;
        }
    }
    return all ? double(hits) / all : 0;
}

// The field's fill with a part's tint over it, as drawn.
QColor tinted(const QColor& tint) {
    const QColor fill = theme::pageBackground;
    const double a = tint.alphaF();
    return QColor::fromRgbF(float(fill.redF() * (1 - a) + tint.redF() * a),
                            float(fill.greenF() * (1 - a) + tint.greenF() * a),
                            float(fill.blueF() * (1 - a) + tint.blueF() * a));
}

} // namespace

class QuickAddFieldTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyDarkTheme(*qApp); }
    void cleanup() { screenshot::backToEnglish(); }

    // Each recognised part is tinted behind its own characters, in its kind's colour, and the
    // title's words are not.
    void partsAreTintedBehindTheirCharacters() {
        Field w;
        w.type(kExample);
        const QList<QuickAddPart> parts = w.field->parsed().parts;
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[0], (QuickAddPart{Kind::repeat, 17, 17})); // every Mon and Thu
        QCOMPARE(parts[1], (QuickAddPart{Kind::time, 35, 6}));    // at 7pm
        QCOMPARE(parts[2], (QuickAddPart{Kind::count, 42, 2}));   // x2
        QCOMPARE(w.field->parsed().title, QStringLiteral("Water the plants"));

        const QImage image = w.line()->grab().toImage();
        const QColor blue = tinted(QColor(theme::accentBlue.red(), theme::accentBlue.green(),
                                          theme::accentBlue.blue(), 70));
        const QColor amber =
            tinted(QColor(theme::amber.red(), theme::amber.green(), theme::amber.blue(), 70));
        const QColor green = tinted(QColor(theme::accentGreen.red(), theme::accentGreen.green(),
                                           theme::accentGreen.blue(), 70));
        const auto xAt = [&](qsizetype position) {
            w.line()->setCursorPosition(int(position));
            return w.line()->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        };
        const int y = w.line()->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().y();
        const QColor colours[] = {blue, amber, green};
        for (int i = 0; i < 3; ++i) {
            // A strip just above the glyphs, from the part's first character to its last.
            const int left = xAt(parts[i].start) + 1;
            const int right = xAt(parts[i].start + parts[i].length) - 1;
            const QRect strip(left, y - w.line()->fontMetrics().height() / 2 - 2, right - left, 2);
            QVERIFY2(shareOf(image, strip, colours[i]) > 0.9, qPrintable(QString::number(i)));
        }
        // The title's words sit on the plain fill.
        const QRect title(xAt(0) + 1, y - w.line()->fontMetrics().height() / 2 - 2,
                          xAt(16) - xAt(0) - 2, 2);
        QVERIFY(shareOf(image, title, theme::pageBackground) > 0.9);
        QCOMPARE(shareOf(image, title, blue), 0.0);

        // Once the parts are gone from the line, so are the tints.
        w.line()->setText(QStringLiteral("Water the plants"));
        QVERIFY(w.field->parsed().parts.isEmpty());
        QCOMPARE(shareOf(w.line()->grab().toImage(), w.line()->rect().adjusted(4, 4, -4, -4), blue),
                 0.0);
    }

    void previewSaysWhatWillBeMade_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("preview");
        QTest::newRow("nothing typed") << ""
                                       << "";
        QTest::newRow("only spaces") << "   "
                                     << "";
        QTest::newRow("a plain title") << "Buy milk"
                                       << "Today";
        QTest::newRow("example") << kExample
                                 << "Weekly on Mon, Thu \u00b7 2 check-offs \u00b7 reminder 19:00";
        QTest::newRow("tomorrow") << "Call mum tomorrow 6pm"
                                  << "Tomorrow \u00b7 reminder 18:00";
        QTest::newRow("a date") << "Pay rent on Mar 14"
                                << "On Fri, Mar 14";
        QTest::newRow("monthly") << "Backup every month on the 5th"
                                 << "Monthly on day 5";
    }
    // The preview follows the line as it is typed, and is gone while nothing is typed.
    void previewSaysWhatWillBeMade() {
        QFETCH(QString, line);
        QFETCH(QString, preview);
        Field w;
        w.type(line);
        QCOMPARE(w.field->preview(), preview);
        QCOMPARE(w.line()->accessibleDescription(), preview);
        w.line()->clear();
        QCOMPARE(w.field->preview(), QString());
    }

    // Enter sends what the line reads as, as the editor would send it; the line empties and
    // the new task is in the list.
    void enterCreatesTheTaskAndEmptiesTheLine() {
        Field w;
        QSignalSpy added(w.field, &QuickAddField::added);
        w.type(kExample);
        w.enter();
        QTRY_COMPARE(added.size(), 1);
        QCOMPARE(w.f.server.countOf(kPost), 1);
        QJsonObject expected = json(R"({"text":"Water the plants","targetCount":2,
            "type":"repeat","repeat":{"kind":"weekly","weekdays":[1,4]},
            "reminderTime":"19:00"})");
        expected.insert("reminderAt", ms(2025, 3, 10, 19, 0));
        QCOMPARE(w.f.server.lastOf(kPost).json().toObject(), expected);
        QCOMPARE(w.line()->text(), QString());
        QCOMPARE(w.field->preview(), QString());
        QCOMPARE(w.field->error(), QString());
        QVERIFY(!w.line()->isReadOnly());
        QCOMPARE(w.f.list().first()->id, 99);
        QCOMPARE(QApplication::focusWidget(), w.line()); // ready for the next one
    }

    // Enter on an empty line sends nothing and says nothing.
    void enterOnAnEmptyLineDoesNothing() {
        Field w;
        QSignalSpy added(w.field, &QuickAddField::added);
        w.type(QStringLiteral("  "));
        w.enter();
        QCOMPARE(w.field->error(), QString());
        QCOMPARE(w.f.server.countOf(kPost), 0);
        QCOMPARE(added.size(), 0);
    }

    void errorsShowUnderTheLineAndKeepIt_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("key");
        QTest::newRow("no title") << "tomorrow at 7pm"
                                  << "validation.titleRequired";
        QTest::newRow("reminder already past") << "Call mum at 8am"
                                               << "addModal.reminderInPast";
        QTest::newRow("title too long")
            << QString(kQuickAddTitleMax + 1, QLatin1Char('a')) + QStringLiteral(" tomorrow")
            << "quickAdd.field.titleTooLong";
    }
    // A line the editor would refuse is refused with the editor's words, nothing is sent, and
    // the line stays to be mended; typing takes the message away.
    void errorsShowUnderTheLineAndKeepIt() {
        QFETCH(QString, line);
        QFETCH(QString, key);
        Field w;
        w.line()->setText(line);
        w.enter();
        const QString message = I18n::t(key, {{QStringLiteral("max"), kQuickAddTitleMax}});
        QCOMPARE(w.field->error(), message);
        QVERIFY(!message.contains(QLatin1Char('{')));
        QVERIFY(w.line()->accessibleDescription().endsWith(message)); // heard with the line
        QCOMPARE(w.line()->text(), line);
        QCOMPARE(w.f.server.countOf(kPost), 0);
        QTest::keyClick(w.line(), Qt::Key_Backspace);
        QCOMPARE(w.field->error(), QString());
    }

    // A server that fails leaves the line as typed with the editor's failure message; the
    // next Enter tries again.
    void aFailedCreateKeepsTheLine() {
        Field w;
        QSignalSpy added(w.field, &QuickAddField::added);
        w.f.server.enqueueFor(kPost, Reply::json(500, QJsonObject{{"error", "down"}}));
        w.type(QStringLiteral("Pay rent tomorrow"));
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("^adding a task from the quick-add line failed"));
        w.enter();
        QTRY_VERIFY(!w.field->isSending());
        QCOMPARE(w.field->error(), I18n::t("toast.couldNotAddTask"));
        QCOMPARE(w.line()->text(), QStringLiteral("Pay rent tomorrow"));
        QCOMPARE(added.size(), 0);
        w.enter();
        QTRY_COMPARE(added.size(), 1);
        QCOMPARE(w.f.server.countOf(kPost), 2);
        QCOMPARE(w.field->error(), QString());
    }

    // While the request runs the line is held: more Enters send nothing more.
    void enterTwiceCreatesOnce() {
        Field w;
        QSignalSpy added(w.field, &QuickAddField::added);
        w.f.server.enqueueFor(kPost, Reply::late(300, 201, R"({"id":5,"text":"Pay rent"})"));
        w.type(QStringLiteral("Pay rent"));
        w.enter();
        QVERIFY(w.field->isSending());
        w.enter();
        w.field->submit();
        QTRY_COMPARE(added.size(), 1);
        QCOMPARE(w.f.server.countOf(kPost), 1);
    }

    // Escape empties the line, takes any message with it and asks to leave.
    void escapeClearsAndLeaves() {
        Field w;
        QSignalSpy left(w.field, &QuickAddField::left);
        w.type(QStringLiteral("Call mum at 8am"));
        w.enter();
        QVERIFY(!w.field->error().isEmpty());
        QTest::keyClick(w.line(), Qt::Key_Escape);
        QCOMPARE(left.size(), 1);
        QCOMPARE(w.line()->text(), QString());
        QCOMPARE(w.field->error(), QString());
        QCOMPARE(w.field->preview(), QString());
        QCOMPARE(w.f.server.countOf(kPost), 0);
    }

    // A language switch renames the line, re-words its placeholder, preview and message, and
    // from then on the line is read in the new language's words too.
    void followsALanguageSwitch() {
        Field w;
        QCOMPARE(w.line()->accessibleName(), QStringLiteral("Quick add"));
        QCOMPARE(w.line()->placeholderText(), QStringLiteral("e.g. ") + kExample);
        w.type(QStringLiteral("Call mum at 8am"));
        w.enter();
        QCOMPARE(w.field->preview(), QStringLiteral("Today \u00b7 reminder 08:00"));

        w.f.app->locale().set(QStringLiteral("ja"));
        QCOMPARE(w.line()->accessibleName(), QStringLiteral("クイック追加"));
        QCOMPARE(w.line()->placeholderText(),
                 QStringLiteral("例: ") + I18n::t(QStringLiteral("quickAdd.field.example")));
        QCOMPARE(w.field->error(), I18n::t("addModal.reminderInPast"));
        QVERIFY(w.field->error() != QStringLiteral("addModal.reminderInPast"));
        QCOMPARE(w.field->preview(), QStringLiteral("今日 · リマインダー 08:00"));

        w.line()->clear();
        commit(w.line(), QStringLiteral("明日 午後7時に 買い物"));
        QCOMPARE(w.field->parsed().title, QStringLiteral("買い物"));
        QCOMPARE(w.field->parsed().draft.type, QStringLiteral("tomorrow"));
        QCOMPARE(w.field->parsed().draft.reminderTime, QStringLiteral("19:00"));
        QCOMPARE(w.field->preview(), QStringLiteral("明日 · リマインダー 19:00"));
    }

    // The line sits between the day's summary and the add button, and is next in Tab order.
    void sitsBelowTheHeroAboveTheAddButton() {
        ShownShell s(everySection());
        HomeScreen* home = s.shell->home();
        QuickAddField* field = home->quickAdd();
        QVERIFY(field && field->isVisible());
        QVERIFY(home->hero()->geometry().bottom() < field->geometry().top());
        QVERIFY(field->geometry().bottom() < home->addButton()->geometry().top());
        field->lineEdit()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field->lineEdit(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), home->addButton());
        QCOMPARE(field->width(), home->hero()->width());
    }

    // Ctrl+N takes the keyboard to the line from anywhere in the window; Escape brings it
    // back where it was. Under a dialog the key belongs to the dialog.
    void ctrlNFocusesTheLineAndEscapeGoesBack() {
        ShownShell s(everySection());
        HomeScreen* home = s.shell->home();
        QLineEdit* line = home->quickAdd()->lineEdit();
        TaskRow* row = home->sections()->rowFor(3);
        QVERIFY(row);
        row->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), row);
        QTest::keyClick(row, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), line);
        QTest::keyClicks(line, QStringLiteral("Draft"));
        QTest::keyClick(line, Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), row);
        QCOMPARE(line->text(), QString());

        // Focused by a click, Escape goes to the list's first row.
        line->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(line, Qt::Key_Escape);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused && home->sections()->isAncestorOf(focused));

        QTest::mouseClick(home->addButton(), Qt::LeftButton);
        QTRY_VERIFY(s.shell->findChild<TaskEditor*>());
        QWidget* inEditor = QApplication::focusWidget();
        QTest::keyClick(inEditor, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(QApplication::focusWidget() != line);
    }

    // Enter in the home screen's line: the task is at the top of the list.
    void aTaskAddedAtHomeShowsInTheList() {
        ShownShell s(everySection());
        s.f.server.setFor(kPost, Reply{201, R"({"id":42,"text":"Buy milk","type":"once",
            "dueDate":"2025-03-10","checkedCount":0,"targetCount":1})"});
        QLineEdit* line = s.shell->home()->quickAdd()->lineEdit();
        QTest::keyClick(s.shell.get(), Qt::Key_N, Qt::ControlModifier);
        QTest::keyClicks(line, QStringLiteral("Buy milk"));
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_VERIFY(s.shell->home()->sections()->rowFor(42));
        QCOMPARE(s.f.server.lastOf(kPost).json().toObject(),
                 json(R"({"text":"Buy milk","targetCount":1,"type":"once",
                          "dueDate":"2025-03-10"})"));
    }

    void rendering_data() { screenshot::languageRows({"en", "ja"}); }
    // Empty with its placeholder; typed and focused, its parts tinted, with its preview; and
    // refused, with the message under it.
    void rendering() {
        QFETCH(QString, code);
        screenshot::AnimationClock clock;
        StateFixture f;
        f.signedInWith({});
        f.app->locale().set(code);
        applyLanguageFont();
        QWidget host;
        host.setStyleSheet(QStringLiteral("background:%1;").arg(theme::pageBackground.name()));
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(24);
        auto* empty = new QuickAddField(*f.app, &host);
        auto* typed = new QuickAddField(*f.app, &host);
        auto* refused = new QuickAddField(*f.app, &host);
        for (QuickAddField* field : {empty, typed, refused})
            layout->addWidget(field);
        layout->addStretch();
        host.resize(560, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const bool ja = code == QLatin1String("ja");
        refused->lineEdit()->setText(ja ? QStringLiteral("母に電話 午前8時")
                                        : QStringLiteral("Call mum at 8am"));
        refused->submit();
        QVERIFY(!refused->error().isEmpty());
        typed->lineEdit()->setText(I18n::t(QStringLiteral("quickAdd.field.example")));
        typed->focusField();
        typed->lineEdit()->deselect();
        typed->lineEdit()->end(false);
        QCOMPARE(typed->parsed().parts.size(), 3);
        clock.settle();
        CHECK_SCREENSHOT(&host, QStringLiteral("quick_add_field_") + code);
    }
};

QTEST_MAIN(QuickAddFieldTest)
#include "tst_quick_add_field.moc"
