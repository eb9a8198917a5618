#include "kit/accessibility.h"

#include "kit/hover_button.h"
#include "kit/overlay_host.h"
#include "kit/overlay_layer.h"

#include <QAccessibleWidget>

#include <optional>

namespace plodwise {
namespace {

const char* const kFrame = "plodwiseFrame";
const char* const kRole = "plodwiseAccessibleRole";

std::optional<QAccessible::Role> markedRole(const QWidget* widget) {
    const QVariant role = widget->property(kRole);
    if (!role.isValid())
        return std::nullopt;
    return QAccessible::Role(role.toInt());
}

// The main window. While a modal layer is open, the page below it is no part of the tree,
// as a modal dialog on a web page hides the rest: only the overlay's layers are listed.
class FrameAccessible : public QAccessibleWidget {
public:
    explicit FrameAccessible(QWidget* window)
        : QAccessibleWidget(window, QAccessible::Window) {}

    int childCount() const override { return int(children().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> list = children();
        if (index < 0 || index >= list.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(list.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        return int(children().indexOf(qobject_cast<QWidget*>(child->object())));
    }

private:
    QList<QWidget*> children() const {
        const OverlayHost* host = OverlayHost::find(widget());
        const bool covered = host && host->hasModalLayer();
        QList<QWidget*> out;
        for (QObject* o : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isWindow())
                continue;
            if (covered && !OverlayHost::isOverlayPlane(w))
                continue;
            out.append(w);
        }
        return out;
    }
};

// An overlay layer: a modal dialog, a menu or popover, or a passive drawing.
class LayerAccessible : public QAccessibleWidget {
public:
    explicit LayerAccessible(OverlayLayer* layer)
        : QAccessibleWidget(layer, roleOf(layer->options())) {}

    QString text(QAccessible::Text t) const override {
        auto* layer = static_cast<OverlayLayer*>(widget());
        if (t == QAccessible::Name && layer->content())
            return layer->content()->accessibleName();
        return QAccessibleWidget::text(t);
    }

private:
    static QAccessible::Role roleOf(const LayerOptions& o) {
        if (o.modal && dims(o.barrier))
            return QAccessible::Dialog;
        if (o.modal)
            return QAccessible::PopupMenu;
        return QAccessible::Pane;
    }
};

// Every button of the kit, menu rows included. Qt's own interface for a checkable button offers
// only Toggle and carries it out by flipping the check mark without `clicked`, so the form behind
// it never hears of the change; and it drops an "&" from the name as if it marked a shortcut. Here
// every action is the click itself, and the role says what the control is.
class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(HoverButton* button)
        : QAccessibleWidget(button, roleOf(button)) {}

    QAccessible::Role role() const override { return roleOf(button()); }

    QString text(QAccessible::Text t) const override {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty())
            s = button()->text();
        return s;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const QAccessible::Role r = role();
        if (r == QAccessible::PageTab) {
            s.selectable = true;
            s.selected = button()->isChecked();
        } else if (button()->isCheckable() || r == QAccessible::CheckBox ||
                   r == QAccessible::RadioButton) {
            s.checkable = true;
            s.checked = button()->isChecked();
        }
        s.pressed = button()->isDown();
        return s;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (button()->isEnabled())
            names.append(role() == QAccessible::CheckBox ? toggleAction() : pressAction());
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        if (name == pressAction() || name == toggleAction()) {
            if (button()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    HoverButton* button() const { return static_cast<HoverButton*>(widget()); }

    static QAccessible::Role roleOf(const HoverButton* button) {
        if (const auto marked = markedRole(button))
            return *marked;
        return button->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (auto* layer = qobject_cast<OverlayLayer*>(widget);
        layer && className == QLatin1String(OverlayLayer::staticMetaObject.className()))
        return new LayerAccessible(layer);
    // Asked once per class up the hierarchy; answer on the first, most derived one.
    if (className != QLatin1String(widget->metaObject()->className()))
        return nullptr;
    if (widget->property(kFrame).toBool())
        return new FrameAccessible(widget);
    if (auto* button = qobject_cast<HoverButton*>(widget))
        return new ButtonAccessible(button);
    if (const auto role = markedRole(widget))
        return new QAccessibleWidget(widget, *role);
    return nullptr;
}

} // namespace

void installAccessibility() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

void markAsFrame(QWidget* window) {
    installAccessibility();
    window->setProperty(kFrame, true);
}

void markAsMenuItem(QWidget* button) {
    setAccessibleRole(button, QAccessible::MenuItem);
}

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
    installAccessibility();
    widget->setProperty(kRole, int(role));
}

} // namespace plodwise
