#include "home/section_list.h"

#include "i18n/i18n.h"
#include "theme/palette.h"

#include <QLabel>
#include <QVBoxLayout>

namespace plodwise {
namespace {

QString css(const QColor& c) {
    return c.name(QColor::HexArgb);
}

QLabel* sectionTitle(const QString& text, int count, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("%1  ·  %2").arg(text.toUpper()).arg(count), parent);
    label->setStyleSheet(QStringLiteral("color:%1;font-size:11px;font-weight:700;"
                                        "letter-spacing:1px;padding:14px 4px 4px 4px;")
                             .arg(css(colour)));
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
    row->setStyleSheet(
        QStringLiteral("QLabel{background:%1;border:1px solid %2;border-radius:12px;"
                       "padding:12px 16px;color:%3;font-size:14px;%4}")
            .arg(css(theme::raisedSurface), css(theme::cardOutline),
                 css(done ? theme::textMuted : theme::textPrimary),
                 done ? QStringLiteral("text-decoration:line-through;") : QString()));
    row->setAccessibleName(task->text);
    return row;
}

} // namespace

SectionList::SectionList(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
}

void SectionList::setSections(const DaySections& s) {
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const struct {
        const QList<Task>& tasks;
        const char* key;
        QColor colour;
        bool done;
        bool always;
    } sections[] = {
        {s.overdue, "sections.overdueTitle", theme::dangerRed, false, false},
        {s.today, "sections.todoTitle", theme::accentBlueLight, false, true},
        {s.done, "sections.doneTitle", theme::accentGreenLight, true, false},
        {s.tomorrow, "sections.tomorrowTitle", theme::textTertiary, false, false},
        {s.upcoming, "sections.upcomingTitle", theme::textTertiary, false, false},
    };
    for (const auto& section : sections) {
        if (section.tasks.isEmpty() && !section.always)
            continue;
        m_layout->addWidget(sectionTitle(I18n::t(QLatin1String(section.key)),
                                         int(section.tasks.size()), section.colour, this));
        if (section.tasks.isEmpty()) {
            auto* empty = new QLabel(I18n::t(QStringLiteral("sections.emptyToday")), this);
            empty->setStyleSheet(QStringLiteral("color:%1;font-size:13px;padding:10px 4px;")
                                     .arg(css(theme::textMuted)));
            m_layout->addWidget(empty);
        }
        for (const Task& task : section.tasks)
            m_layout->addWidget(taskLine(task, section.done, this));
    }
}

} // namespace plodwise
