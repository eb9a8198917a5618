/*
 * Compares rendered colours, either channel by channel within a tolerance or by the WCAG
 * relative-luminance contrast ratio.
 */
#pragma once

// Colour comparisons for rendered pixels.

#include <QColor>
#include <algorithm>
#include <cmath>
#include <cstdlib>

// Alpha is ignored; red, green and blue must each differ by at most `tolerance`, inclusive.
inline bool nearColour(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The contrast ratio of two opaque colours, 1 (same) to 21 (black on white).
inline double contrastRatio(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            // Turns a gamma-encoded channel in 0…1 into linear light before it is weighted.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 offsets keep the ratio finite: white against black gives (1 + 0.05) / (0 + 0.05) =
    // 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
