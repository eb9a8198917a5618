#pragma once

// A person's hands and eyes for the window tests: clicks and typing as real events, and the
// texts the interface shows in the current language.

#include "i18n/i18n.h"
#include "kit/panel.h"

#include <QLineEdit>
#include <QTest>
#include <memory>

// An empty top-level window of the program's size, shown, for dialogs to open over.
inline std::unique_ptr<QWidget> shownWindow() {
    auto window = std::make_unique<QWidget>();
    window->resize(1000, 820);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("the window was not exposed");
    return window;
}

// A click in the middle of a widget, delivered as a person's would arrive.
inline void clickOn(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Types into a field as a person would, replacing what was there.
inline void typeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

// The dialog button under `root` that reads `text`, or none.
inline plodwise::DialogButton* buttonWithText(QWidget* root, const QString& text) {
    for (plodwise::DialogButton* b : root->findChildren<plodwise::DialogButton*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// The interface text for `key` in the current language.
inline QString t(const char* key, const QVariantHash& params = {}) {
    return plodwise::I18n::t(QString::fromLatin1(key), params);
}
