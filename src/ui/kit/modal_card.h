#pragma once

#include "kit/overlay_host.h"
#include "kit/panel.h"
#include "theme/metrics.h"

#include <QPointer>
#include <functional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace plodwise {

class IconButton;

// The 28 × 28 close cross of dialogs; it turns red under the pointer.
IconButton* modalCloseButton(QWidget* parent);

// A dialog's card: the title row (with the close cross at its right end when asked), a
// divider, the optional subtitle, the body — which scrolls when the card would not fit the
// window — and, once a footer is set, a divider and the footer row. The width is fixed; the
// height follows the content, at most the window's height less twice theme::modalEdgeGap.
class ModalCard : public Panel {
    Q_OBJECT

public:
    explicit ModalCard(const QString& title, int width = theme::modalWidth, bool closeButton = true,
                       QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    // An empty subtitle hides it.
    void setSubtitle(const QString& subtitle);
    QLabel* subtitleLabel() const { return m_subtitle; }

    // The card takes ownership of the body; it replaces an earlier one.
    void setBody(QWidget* body);
    QWidget* body() const { return m_body; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The footer row below the body, created on first use: add its buttons (right-aligned
    // rows start with addStretch()).
    QHBoxLayout* footer();

    // nullptr when the card was built without one.
    IconButton* closeButton() const { return m_close; }
    void setCloseVisible(bool visible);
    // Whether Escape or a click on the barrier may close the dialog (the close cross still
    // works while it is visible).
    bool isDismissable() const { return m_dismissable; }
    void setDismissable(bool dismissable) { m_dismissable = dismissable; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The close cross was pressed.
    void closeRequested();

private:
    int chromeHeight() const;

    QVBoxLayout* m_layout = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    IconButton* m_close = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPointer<QWidget> m_body;
    QWidget* m_footerDivider = nullptr;
    QHBoxLayout* m_footer = nullptr;
    bool m_dismissable = true;
};

// How dark the barrier behind a dialog is: black at 54 %, or at 75 % for the editor and the
// delete question.
enum class DialogDim { normal, deep };

struct ModalOptions {
    DialogDim dim = DialogDim::normal;
    // The widget that takes the focus first; otherwise the first one in tab order.
    QWidget* initialFocus = nullptr;
    // Runs once when the dialog has closed, however that happened.
    std::function<void()> onClosed;
};

// Opens `card` as a modal dialog in the window's overlay, centred and kept theme::modalEdgeGap
// from its edges. The close cross closes it; Escape and a click beside it close it while the
// card is dismissable.
LayerHandle openModal(QWidget* window, ModalCard* card, ModalOptions options = {});

} // namespace plodwise
