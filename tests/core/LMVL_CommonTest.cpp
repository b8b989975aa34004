/*
 * Checks two shared helpers: FitToAspect, which centres in the bounds the largest rectangle of the
 * design's shape, and ShortenFileName, which cuts a name's base to 26 characters and keeps its
 * extension.
 */
#include "core/LMVL_Common.h"

#include <gtest/gtest.h>

namespace {

// Traced: 800 x 600 in 1280 x 1024 keeps the full width, giving a height of 960. The top is (1024
// - 960) / 2 = 32 and the inclusive bottom is 32 + 960 - 1 = 991. In 1920 x 1080 the width becomes
// 1440, with the left edge at 240 and the right at 1679. A zero design width yields the whole
// bounds.
TEST(FitToAspect, CentresTheLargestRectangleOfTheDesignsShape) {
    const struct {
        QSize design;
        QRect bounds;
        QRect expected;
    } cases[] = {
        {{800, 600}, QRect(0, 0, 1280, 1024), QRect(QPoint(0, 32), QPoint(1279, 991))},
        {{800, 600}, QRect(0, 0, 1920, 1080), QRect(QPoint(240, 0), QPoint(1679, 1079))},
        {{800, 600}, QRect(0, 0, 1024, 768), QRect(QPoint(0, 0), QPoint(1023, 767))},
        {{800, 600}, QRect(10, 20, 1024, 768), QRect(QPoint(10, 20), QPoint(1033, 787))},
        {{0, 600}, QRect(0, 0, 640, 480), QRect(QPoint(0, 0), QPoint(639, 479))}, // damaged design size
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitToAspect(c.design, c.bounds), c.expected)
            << c.design.width() << "x" << c.design.height() << " in " << c.bounds.width() << "x"
            << c.bounds.height();
}

TEST(ShortenFileName, KeepsTwentySixCharactersAndTheExtension) {
    // A 30-character base is cut to 26; a 26-character base with its extension is kept as it is; a
    // name with no dot is cut to 26 characters.
    EXPECT_EQ(ShortenFileName(QString(30, QLatin1Char('x')) + QLatin1String(".jpg")),
              QString(26, QLatin1Char('x')) + QLatin1String(".jpg"));
    const QString base26 = QString(26, QLatin1Char('y')) + QLatin1String(".jpeg");
    EXPECT_EQ(ShortenFileName(base26), base26);
    EXPECT_EQ(ShortenFileName(QString(28, QLatin1Char('z'))), QString(26, QLatin1Char('z')));
}

} // namespace
