/*
 * Maps a progress tier name to the colours of its pill, using a fixed table. A linear search takes
 * the first row whose name matches exactly, and a name with no row falls back to the neutral row.
 * Background and border both come from the row's base colour, each at its own opacity.
 */
#include "theme/tier_style.h"

#include <QtMath>

namespace plodwise {

namespace {

struct TierRow {
    QStringView name;
    QRgb base;
    double backgroundOpacity;
    double borderOpacity;
    QRgb foreground;
};

constexpr TierRow tiers[] = {
    {u"go", 0x60A5FA, 0.10, 0.25, 0x93C5FD},    {u"first", 0x22D3EE, 0.12, 0.32, 0x67E8F9},
    {u"build", 0x2DD4BF, 0.10, 0.28, 0x5EEAD4}, {u"stride", 0x4ADE80, 0.10, 0.30, 0x86EFAC},
    {u"half", 0xA78BFA, 0.12, 0.32, 0xC4B5FD},  {u"close", 0xFB923C, 0.14, 0.38, 0xFDBA74},
    {u"done", 0x4ADE80, 0.16, 0.35, 0x4ADE80},
};
constexpr TierRow neutral = {u"", 0x94A3B8, 0.06, 0.15, 0x94A3B8};

// Opacity to an 8-bit alpha rounded to nearest, so 10 % is 26 rather than QColor's 25.
QColor withOpacity(QRgb rgb, double opacity) {
    QColor c(rgb);
    // For example, opacity 0.32 gives 0.32 × 255 = 81.6, which rounds to 82.
    c.setAlpha(qRound(opacity * 255.0));
    return c;
}

} // namespace

TierStyle tierStyle(QStringView tier) {
    const TierRow* row = &neutral;
    for (const TierRow& candidate : tiers) {
        if (candidate.name == tier) {
            row = &candidate;
            break;
        }
    }
    return {withOpacity(row->base, row->backgroundOpacity),
            withOpacity(row->base, row->borderOpacity), QColor(row->foreground)};
}

} // namespace plodwise
