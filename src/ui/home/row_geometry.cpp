/*
 * Lays out one task row in a single pass. The handle and check boxes go from the left, and the
 * right-hand controls are taken from the far end inward. The body fills the space between; its
 * height comes from the wrapped title, the badges and an open description. RowFonts::current
 * caches fonts and pill widths for the current language. With forPainting the text layouts are
 * kept in the geometry; without it a title layout is built only when the title overflows.
 */
#include "home/row_geometry.h"

#include "home/row_controls.h"
#include "home/row_style.h"
#include "i18n/i18n.h"
#include "reminders/bell.h"
#include "theme/app_theme.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <cmath>

namespace plodwise {

namespace rs = rowstyle;

bool RowInputs::sameAs(const RowInputs& o) const {
    // Equal when both hold the same task object or tasks that compare equal, and every other input
    // matches.
    return (task.isSameObject(o.task) || task == o.task) && controls == o.controls &&
           showDate == o.showDate && isOverdue == o.isOverdue && isUpcoming == o.isUpcoming &&
           isDoneSection == o.isDoneSection && isFirst == o.isFirst && isLast == o.isLast &&
           ringing == o.ringing && today == o.today;
}

const RowFonts& RowFonts::current() {
    static QString code;
    static RowFonts fonts;
    // Rebuilt on the first call, while the family is still empty, and whenever the language code
    // changes, since pill widths depend on translated labels.
    if (code != I18n::code() || fonts.title.family().isEmpty()) {
        code = I18n::code();
        fonts.title = theme::uiFont(rs::titleFontSize);
        fonts.titleDone = fonts.title;
        fonts.titleDone.setStrikeOut(true);
        fonts.count = theme::uiFont(rs::countFontSize, QFont::Bold);
        fonts.badge = theme::uiFont(rs::badgeFontSize, QFont::Bold);
        fonts.badge.setLetterSpacing(QFont::AbsoluteSpacing, rs::badgeLetterSpacing);
        fonts.description = theme::uiFont(rs::descriptionFontSize);
        fonts.pill = pillFont();
        const QFontMetrics pill(fonts.pill);
        // Upper-case label plus padding at each end, as ActionPill::sizeHint measures it, so each
        // slot fits its pill.
        const auto width = [&pill](const char* key) {
            return pill.horizontalAdvance(I18n::t(QLatin1String(key)).toUpper()) +
                   2 * rs::pillPadding;
        };
        fonts.postponeWidth = width("task.postpone");
        fonts.pickupWidth = width("task.pickUp");
    }
    return fonts;
}

namespace {

// Every line gets the given width and sits lineHeight below the last, whatever the font's own
// spacing.
std::shared_ptr<QTextLayout> wrapped(const QString& text, const QFont& font, int width,
                                     qreal lineHeight, const QList<QTextLayout::FormatRange>& fmt) {
    auto layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setFormats(fmt);
    layout->beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += lineHeight;
    }
    layout->endLayout();
    return layout;
}

} // namespace

RowGeometry layoutRow(const RowInputs& in, const RowViewState& state, int width, bool forPainting) {
    const RowFonts& fonts = RowFonts::current();
    RowGeometry g;
    const int band = rs::controlBand;
    const int top = rs::padding;

    // Left: the handle's slot, then the boxes.
    int x = rs::padding;
    g.handle = QRect(x, top, rs::buttonSize, rs::buttonSize);
    x += rs::buttonSize + rs::leadGap;
    if (in.controls.checkBoxes) {
        const int n = checkBoxCount(in.task->targetCount);
        // Boxes with a gap between each pair: three boxes take 3 box widths and 2 gaps.
        const int w = n * rs::boxSize + (n - 1) * rs::boxGap;
        g.boxes = QRect(x, top + (band - rs::boxSize) / 2, w, rs::boxSize);
        x += w + rs::leadGap + 2;
    }

    // Right, from the far end: delete, bell, edit, pick up, postpone, chevron.
    int right = width - rs::padding;
    // Each call places a control at the current right edge, centred in the control band, and moves
    // the edge left by its width and a gap.
    const auto takeRight = [&right, top](int w, int h) {
        const QRect r(right - w, top + (rs::controlBand - h) / 2, w, h);
        right -= w + rs::buttonGap;
        return r;
    };
    if (in.controls.remove)
        g.remove = takeRight(rs::buttonSize, rs::buttonSize);
    if (in.controls.bell) {
        // The bell keeps its own size and is aligned to the top, not centred.
        g.bell = QRect(right - Bell::kWidth, top, Bell::kWidth, Bell::kHeight);
        right -= Bell::kWidth + rs::buttonGap;
    }
    if (in.controls.edit)
        g.edit = takeRight(rs::buttonSize, rs::buttonSize);
    if (in.controls.pickup) {
        right -= 2;
        g.pickup = takeRight(fonts.pickupWidth, rs::pillHeight);
    }
    if (in.controls.postpone) {
        right -= 2;
        g.postpone = takeRight(fonts.postponeWidth, rs::pillHeight);
    }
    if (!state.editing && in.hasDescription())
        g.chevron = takeRight(rs::buttonSize, rs::buttonSize);
    // takeRight already left a gap after the last control, so that gap is added back before
    // trailGap is taken.
    const int bodyRight = right - rs::trailGap + rs::buttonGap;
    // At least 40 px, even if this reaches past the controls.
    const int bodyWidth = std::max(40, bodyRight - x);
    int contentBottom = top + band;

    if (state.editing) {
        g.body = QRect(x, top - 2, bodyWidth, rs::formHeight);
        contentBottom = std::max(contentBottom, g.body.bottom() + 1);
    } else {
        // The title, then " × N", then the badges, flowing onto further lines.
        const QFont& titleFont = in.isDone() ? fonts.titleDone : fonts.title;
        const QFontMetrics tm(titleFont);
        g.lineHeight = tm.lineSpacing();
        g.titleTop = top + (band - g.lineHeight) / 2;
        g.title = in.task->text;
        if (in.task->targetCount > 1)
            g.countSuffix = QStringLiteral("  \u00D7 %1").arg(in.task->targetCount);
        const QFontMetrics cm(fonts.count);
        const int natural = tm.horizontalAdvance(g.title) +
                            (g.countSuffix.isEmpty() ? 0 : cm.horizontalAdvance(g.countSuffix));
        int lines = 1;
        int lastWidth = natural;
        // A title that fits stays one line at its natural width, and no layout is built unless
        // painting.
        if (natural > bodyWidth || forPainting) {
            QList<QTextLayout::FormatRange> formats;
            if (!g.countSuffix.isEmpty()) {
                QTextLayout::FormatRange suffix;
                // The count format starts where the title ends in the joined string.
                suffix.start = int(g.title.size());
                suffix.length = int(g.countSuffix.size());
                suffix.format.setFont(fonts.count);
                suffix.format.setForeground(rs::countColour);
                formats.append(suffix);
            }
            auto layout =
                wrapped(g.title + g.countSuffix, titleFont, bodyWidth, g.lineHeight, formats);
            lines = std::max(1, layout->lineCount());
            // The last line's width places the first badge after the title.
            lastWidth = int(std::ceil(layout->lineAt(lines - 1).naturalTextWidth()));
            if (forPainting)
                g.titleLayout = std::move(layout);
        }
        // Badges.
        QStringList texts;
        QList<RowBadge::Kind> kinds;
        if (const std::optional<QString> schedule = scheduleLabel(in.task)) {
            texts << *schedule;
            kinds << RowBadge::Kind::schedule;
        }
        if (in.showDate && in.task->dueDate) {
            texts << describeDueDate(*in.task->dueDate, in.today);
            kinds << RowBadge::Kind::due;
        }
        const QFontMetrics bm(fonts.badge);
        // An empty title drops the gap before the first badge.
        int bx = lastWidth + (g.title.isEmpty() ? 0 : rs::badgeGap + 2);
        int lineTop = g.titleTop + (lines - 1) * g.lineHeight;
        int lineH = g.lineHeight;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QString text = texts[i].toUpper();
            const int w = bm.horizontalAdvance(text) + 2 * rs::badgePadding;
            // A badge that does not fit moves to a new line unless it already starts one; a badge
            // wider than the body stays where it is.
            if (bx > 0 && bx + w > bodyWidth) {
                // Onto a line of its own under the title.
                lineTop += lineH + 2;
                lineH = rs::badgeHeight + 2;
                bx = 0;
            }
            const QRect r(x + bx, lineTop + (lineH - rs::badgeHeight) / 2, w, rs::badgeHeight);
            g.badges.append({kinds[i], text, r});
            bx += w + rs::badgeGap;
        }
        const int bodyBottom = lineTop + lineH;
        g.body = QRect(x, g.titleTop, bodyWidth, bodyBottom - g.titleTop);
        contentBottom = std::max(contentBottom, bodyBottom);

        if (state.expanded && in.hasDescription()) {
            const int panelLeft = x;
            // The panel runs from the body's left edge to the right padding, under the controls
            // too, with the text inset by descriptionPadding on each side.
            const int panelWidth = width - rs::padding - panelLeft;
            const int textWidth = panelWidth - 2 * rs::descriptionPadding;
            const qreal lh =
                std::round(QFontMetricsF(fonts.description).height() * rs::descriptionLineHeight);
            auto layout =
                wrapped(trimmedDescription(in.task), fonts.description, textWidth, lh, {});
            const int textHeight = int(std::ceil(layout->lineCount() * lh));
            // Panel height is lines times line height plus padding on both sides, less 4: two
            // lines of 20 with padding 10 give 56.
            g.description = QRect(panelLeft, contentBottom + rs::descriptionGap, panelWidth,
                                  textHeight + 2 * rs::descriptionPadding - 4);
            contentBottom = g.description.bottom() + 1;
            if (forPainting)
                g.descriptionLayout = std::move(layout);
        }
    }
    // Never shorter than minHeight, however little content there is.
    g.height = std::max(rs::minHeight, contentBottom + rs::padding);
    return g;
}

} // namespace plodwise
