#include "home/section_list.h"

#include "i18n/i18n.h"
#include "theme/metrics.h"
#include "theme/palette.h"

#include <QLabel>
#include <QVBoxLayout>

namespace plodwise {
namespace {

QString css(const QColor& c) {
    return c.name(QColor::HexArgb);
}

QColor headerColour(const ShownSection& s) {
    if (s.redHeader)
        return theme::dangerRed;
    switch (s.kind) {
    case SectionKind::today:
        return theme::accentBlueLight;
    case SectionKind::done:
        return theme::accentGreenLight;
    case SectionKind::overdue:
    case SectionKind::tomorrow:
    case SectionKind::upcoming:
        break;
    }
    return theme::textTertiary;
}

QLabel* sectionTitle(const ShownSection& s, QWidget* parent) {
    const QString text = I18n::t(s.titleKey);
    auto* label =
        new QLabel(QStringLiteral("%1  ·  %2").arg(text.toUpper()).arg(s.tasks.size()), parent);
    label->setAccessibleName(text);
    label->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:700;"
                                        "letter-spacing:1px;padding:14px 4px 4px 4px;")
                             .arg(css(headerColour(s)))
                             .arg(theme::sectionFontSize));
    return label;
}

QWidget* taskLine(const Task& task, bool done, QWidget* parent) {
    auto* row = new QLabel(parent);
    QString text = task->text.toHtmlEscaped();
    if (task->targetCount > 1)
        text += QStringLiteral("  <span style='color:%1'>%2/%3</span>")
                    .arg(css(theme::amber))
                    .arg(task->checkedCount)
                    .arg(task->targetCount);
    row->setTextFormat(Qt::RichText);
    row->setText(text);
    row->setWordWrap(true);
    row->setStyleSheet(QStringLiteral("QLabel{background:%1;border:1px solid %2;border-radius:%5px;"
                                      "padding:12px 16px;color:%3;font-size:%6px;%4}")
                           .arg(css(theme::raisedSurface), css(theme::cardOutline),
                                css(done ? theme::textMuted : theme::textPrimary),
                                done ? QStringLiteral("text-decoration:line-through;") : QString())
                           .arg(theme::tileRadius)
                           .arg(theme::bodyFontSize));
    row->setAccessibleName(task->text);
    return row;
}

} // namespace

SectionList::SectionList(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(theme::rowSpacing);
}

void SectionList::setSections(const QList<ShownSection>& sections) {
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_headers.clear();
    for (const ShownSection& section : sections) {
        QLabel* header = sectionTitle(section, this);
        m_headers.insert(int(section.kind), header);
        m_layout->addWidget(header);
        if (section.tasks.isEmpty() && section.showEmpty) {
            auto* empty = new QLabel(I18n::t(QStringLiteral("sections.emptyToday")), this);
            empty->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;padding:10px 4px;")
                                     .arg(css(theme::textMuted))
                                     .arg(theme::smallFontSize));
            m_layout->addWidget(empty);
        }
        for (const Task& task : section.tasks)
            m_layout->addWidget(taskLine(task, section.isDoneSection, this));
    }
}

} // namespace plodwise
