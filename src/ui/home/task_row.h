#pragma once

#include "home/row_geometry.h"

#include <QImage>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace plodwise {

class ActionPill;
class Bell;
class CheckBox;
class RowIconButton;
class SectionList;

// One task of the day's list: a rounded card whose look follows the task's state, with the
// controls its section allows. It decides nothing: every action goes to the section list.
// Rows are recycled: bind() gives a row another task (or the same task anew).
class TaskRow : public QWidget {
    Q_OBJECT

public:
    TaskRow(SectionList* list, QWidget* parent);
    ~TaskRow() override;

    // Shows `inputs` with the view state kept for its task; `state` outlives the binding.
    void bind(const RowInputs& inputs, RowViewState* state);
    void unbind();
    bool isBound() const { return m_state != nullptr; }
    qint64 taskId() const { return m_inputs.task->id; }
    const RowInputs& inputs() const { return m_inputs; }
    const RowGeometry& rowGeometry() const { return m_geometry; }

    bool isEditing() const { return m_state && m_state->editing; }
    bool isExpanded() const { return m_state && m_state->expanded; }
    bool isHovered() const { return m_state && m_state->hovered; }
    // The card's opacity now (it eases towards the state's).
    qreal cardOpacity() const { return m_opacity; }
    bool showsFocusRing() const { return hasFocus() && m_ringVisible; }

    // Controls, for keyboard handling and tests; hidden ones are absent from the row.
    RowIconButton* handle() const { return m_handle; }
    QList<CheckBox*> checkBoxes() const;
    RowIconButton* chevron() const { return m_chevron; }
    ActionPill* postponePill() const { return m_postpone; }
    ActionPill* pickupPill() const { return m_pickup; }
    RowIconButton* editButton() const { return m_edit; }
    Bell* bell() const { return m_bell; }
    RowIconButton* deleteButton() const { return m_delete; }
    QLineEdit* titleInput() const { return m_titleInput; }
    QLineEdit* countInput() const { return m_countInput; }
    QPlainTextEdit* descriptionInput() const { return m_descInput; }

    void startEdit();
    void commitEdit();
    void cancelEdit();
    void toggleExpanded();
    void openReorderMenu();
    // Gives the row the keyboard focus, showing its ring.
    void focusFromKeyboard();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();
    void placeControls();
    void retranslate();
    void ensureEditForm();
    void endEdit();
    void setHovered(bool hovered);
    qreal targetOpacity() const;
    void fadeTo(qreal opacity, bool animated);
    void hotTo(qreal hot, bool animated);
    void onBoxTapped(int box);
    void renderCard();

    // What the cached card was drawn for, besides the layout (a new layout drops the card).
    struct CardLook {
        QSize size;
        qreal dpr = 0;
        qreal opacity = 0;
        qreal hot = 0;
        bool editing = false;
        bool operator==(const CardLook&) const = default;
    };

    SectionList* m_list;
    RowInputs m_inputs;
    RowViewState* m_state = nullptr;
    RowGeometry m_geometry;
    qint64 m_boundId = 0;

    RowIconButton* m_handle;
    QList<CheckBox*> m_boxes;
    RowIconButton* m_chevron;
    ActionPill* m_postpone;
    ActionPill* m_pickup;
    RowIconButton* m_edit;
    Bell* m_bell;
    RowIconButton* m_delete;

    QWidget* m_form = nullptr;
    QLineEdit* m_titleInput = nullptr;
    QLineEdit* m_countInput = nullptr;
    QPlainTextEdit* m_descInput = nullptr;
    bool m_watchingClicks = false;

    QVariantAnimation m_fade;
    QVariantAnimation m_hotAnimation;
    qreal m_opacity = 1;
    qreal m_hot = 0;
    bool m_ringVisible = false;
    // The card with its texts, so that a frame in which nothing about the row changed (a
    // scroll step repaints every row) costs one copy.
    QImage m_card;
    CardLook m_cardLook;
};

} // namespace plodwise
