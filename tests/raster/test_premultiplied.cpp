#include <gtest/gtest.h>

#include <QColor>

#include "premultiplied.h"

TEST(Premultiplied, ColourRoundedAsQtPremultipliesIt) {
    // Every alpha with every channel value, each channel a different one: the engine's shades
    // must match the colours Qt paints with, or a trace would change shade with its engine.
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t v = 0; v < 256; ++v) {
            const QRgb color = qRgba(int(v), int(255 - v), int(v ^ 0x5au), int(a));
            ASSERT_EQ(premultiplied::of(Argb{color}), qPremultiply(color)) << a << " " << v;
        }
}

TEST(Premultiplied, OverBlendsAsSourceOver) {
    const QRgb below = qPremultiply(qRgba(10, 200, 90, 255));
    EXPECT_EQ(premultiplied::over(qPremultiply(qRgba(1, 2, 3, 255)), below), qRgba(1, 2, 3, 255));
    EXPECT_EQ(premultiplied::over(0, below), below);
    // Half-covered red over an opaque pixel: half of each, within a step of rounding.
    const QRgb blended = premultiplied::over(qPremultiply(qRgba(255, 0, 0, 128)), below);
    EXPECT_EQ(qAlpha(blended), 255);
    EXPECT_NEAR(qRed(blended), 128 + 5, 1);
    EXPECT_NEAR(qGreen(blended), 100, 1);
    EXPECT_NEAR(qBlue(blended), 45, 1);
}
