/*
 * Names the supported keys for each platform and converts shortcuts between Qt key combinations
 * and text. One lazily built table holds, for each key, Qt's key, the text shown and stored, the X
 * keysym, the Windows virtual key and the portal's XKB name, and find looks keys up in it. A
 * four-entry modifier list fixes both the order and the names of Ctrl, Alt, Shift and Meta.
 * hotKeyText and parseHotKey are the two directions of the stored text, while x11KeySym,
 * windowsVirtualKey and portalTrigger give each back end its own name for a key.
 */
#include "platform/global_shortcut.h"

#include <QStringList>
#include <array>

namespace plodwise {
namespace {

// One supported key and its names: ours (Qt's portable text), the X keysym, the Windows
// virtual key and the XKB keysym name the portal expects.
struct KeyNames {
    Qt::Key key;
    QString text;
    quint32 keysym;
    quint32 vk;
    QString xkbName;
};

const QList<KeyNames>& keyTable() {
    // Built once, on first use, by a static local initialiser, which C++ runs only once even with
    // several threads. The order is letters, digits, F1 to F24, then the named keys.
    static const QList<KeyNames> table = [] {
        QList<KeyNames> t;
        // Every field of a letter counts up from its own base with i, which relies on Qt::Key_A to
        // Key_Z being consecutive; e.g. i = 2 gives Key_C, text "C" and XKB name "c".
        for (int i = 0; i < 26; ++i) {
            const QChar upper(u'A' + i);
            t.append({Qt::Key(Qt::Key_A + i), QString(upper), quint32(0x61 + i), quint32(0x41 + i),
                      QString(upper.toLower())});
        }
        for (int i = 0; i < 10; ++i) {
            const QString digit = QString::number(i);
            t.append({Qt::Key(Qt::Key_0 + i), digit, quint32(0x30 + i), quint32(0x30 + i), digit});
        }
        for (int i = 0; i < 24; ++i) {
            const QString name = QStringLiteral("F%1").arg(i + 1);
            t.append({Qt::Key(Qt::Key_F1 + i), name, quint32(0xffbe + i), quint32(0x70 + i), name});
        }
        t.append({Qt::Key_Space, QStringLiteral("Space"), 0x20, 0x20, QStringLiteral("space")});
        t.append({Qt::Key_Insert, QStringLiteral("Ins"), 0xff63, 0x2d, QStringLiteral("Insert")});
        t.append({Qt::Key_Delete, QStringLiteral("Del"), 0xffff, 0x2e, QStringLiteral("Delete")});
        t.append({Qt::Key_Home, QStringLiteral("Home"), 0xff50, 0x24, QStringLiteral("Home")});
        t.append({Qt::Key_End, QStringLiteral("End"), 0xff57, 0x23, QStringLiteral("End")});
        t.append({Qt::Key_PageUp, QStringLiteral("PgUp"), 0xff55, 0x21, QStringLiteral("Prior")});
        t.append(
            {Qt::Key_PageDown, QStringLiteral("PgDown"), 0xff56, 0x22, QStringLiteral("Next")});
        t.append({Qt::Key_Pause, QStringLiteral("Pause"), 0xff13, 0x13, QStringLiteral("Pause")});
        t.append({Qt::Key_Print, QStringLiteral("Print"), 0xff61, 0x2c, QStringLiteral("Print")});
        return t;
    }();
    return table;
}

// A linear search over the 69 entries. The pointer refers into the static table, so it stays valid
// for the life of the program; null for a key outside the table.
const KeyNames* find(Qt::Key key) {
    for (const KeyNames& k : keyTable())
        if (k.key == key)
            return &k;
    return nullptr;
}

struct ModifierName {
    Qt::KeyboardModifier modifier;
    QString text;
    QString portal;
};

const std::array<ModifierName, 4>& modifierNames() {
    static const std::array<ModifierName, 4> names = {{
        {Qt::ControlModifier, QStringLiteral("Ctrl"), QStringLiteral("CTRL")},
        {Qt::AltModifier, QStringLiteral("Alt"), QStringLiteral("ALT")},
        {Qt::ShiftModifier, QStringLiteral("Shift"), QStringLiteral("SHIFT")},
        {Qt::MetaModifier, QStringLiteral("Meta"), QStringLiteral("LOGO")},
    }};
    return names;
}

// A combination carrying any modifier beyond these four, such as the keypad flag, is refused by
// portalTrigger.
constexpr Qt::KeyboardModifiers kUsedModifiers =
    Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;

} // namespace

QCoro::Task<GlobalShortcut::Result> NoGlobalShortcut::bind(QKeyCombination) {
    co_return Result{Failure::unavailable,
                     QStringLiteral("this desktop offers no system-wide shortcuts")};
}

#ifdef PLODWISE_NO_SYSTEM_SHORTCUT
std::unique_ptr<GlobalShortcut> makeSystemGlobalShortcut() {
    return std::make_unique<NoGlobalShortcut>();
}
#endif

// Ctrl and Shift with Key_F5 give "Ctrl+Shift+F5". A key outside the table adds an empty last
// part, so the text ends in "+", e.g. "Ctrl+".
QString hotKeyText(QKeyCombination key) {
    QStringList parts;
    for (const ModifierName& m : modifierNames())
        if (key.keyboardModifiers() & m.modifier)
            parts.append(m.text);
    const KeyNames* names = find(key.key());
    parts.append(names ? names->text : QString());
    return parts.join(u'+');
}

std::optional<QKeyCombination> parseHotKey(const QString& text) {
    const QStringList parts = text.split(u'+');
    Qt::KeyboardModifiers modifiers;
    // Every part but the last must name a modifier. A modifier given twice matches nothing on its
    // second use, so "Ctrl+Ctrl+A" is rejected.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        bool known = false;
        for (const ModifierName& m : modifierNames()) {
            if (part.compare(m.text, Qt::CaseInsensitive) == 0 && !(modifiers & m.modifier)) {
                modifiers |= m.modifier;
                known = true;
            }
        }
        if (!known)
            return std::nullopt;
    }
    // Shift alone is not enough: "Shift+A" and a bare "A" both give nothing.
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return std::nullopt;
    // Parts are trimmed, so "ctrl + alt + space" parses; "Ctrl++" leaves an empty last part, which
    // matches no key.
    const QString last = parts.last().trimmed();
    for (const KeyNames& k : keyTable())
        if (last.compare(k.text, Qt::CaseInsensitive) == 0)
            return QKeyCombination(modifiers, k.key);
    return std::nullopt;
}

QKeyCombination defaultQuickAddKey() {
    return QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_Space);
}

std::optional<quint32> x11KeySym(Qt::Key key) {
    if (const KeyNames* k = find(key))
        return k->keysym;
    return std::nullopt;
}

std::optional<quint32> windowsVirtualKey(Qt::Key key) {
    if (const KeyNames* k = find(key))
        return k->vk;
    return std::nullopt;
}

// Ctrl and Alt with Key_Space give "CTRL+ALT+space"; the modifiers keep the order of
// modifierNames, with Meta written as LOGO.
std::optional<QString> portalTrigger(QKeyCombination key) {
    const KeyNames* names = find(key.key());
    if (!names || (key.keyboardModifiers() & ~kUsedModifiers))
        return std::nullopt;
    QStringList parts;
    for (const ModifierName& m : modifierNames())
        if (key.keyboardModifiers() & m.modifier)
            parts.append(m.portal);
    parts.append(names->xkbName);
    return parts.join(u'+');
}

} // namespace plodwise
