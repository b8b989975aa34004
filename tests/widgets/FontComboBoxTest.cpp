/*
 * Checks the font combo box and its font tests against faces the system has and faces installed
 * for this test process. A fixture writes a Type 1 face and six TrueType faces with different
 * embedding flags into a temporary folder and registers them. That gives the TrueType, vector and
 * embeddable tests, the sorted list, the TrueType-only filter and the drawn TrueType mark known
 * faces to work on. Other tests cover face names the system lacks, item heights that follow the
 * font size, and a choice that can restyle every open form.
 */
#include "widgets/FontComboBox.h"

#include "support/FontFixtures.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QFontDatabase>
#include <QPainter>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Test fonts installed for this process: a Type 1 face and TrueType faces with given embedding
// flags.
class TestFonts : public testing::Test {
protected:
    static constexpr const char* Type1Family = "Lvtest Type One";

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        install(lvtest::makeType1Font(dir.path(), QLatin1String(Type1Family)));
        // Each flag value gets its own family, named by the value as five hex digits: 0x0100
        // becomes Lvtest Fs 00100, the name the face table below looks up.
        for (const std::uint16_t fsType : {0x0000, 0x0002, 0x0004, 0x0008, 0x0100, 0x0200}) {
            install(lvtest::makeTrueTypeVariant(
                dir.path(), QStringLiteral("Lvtest Fs %1").arg(fsType, 5, 16, QLatin1Char('0')), fsType));
        }
    }

    void install(const QString& file) {
        // An empty path means the generator made no file, and addApplicationFont returns a
        // negative id when it cannot load one, so either stops the test.
        ASSERT_FALSE(file.isEmpty());
        ASSERT_GE(QFontDatabase::addApplicationFont(file), 0) << file.toStdString();
    }

    // The temporary folder is deleted with the fixture, taking the generated font files with it.
    QTemporaryDir dir;
};

TEST_F(TestFonts, FontTestsOnFaceNames) {
    // Per the table, the two faces whose flags forbid subsetting or allow bitmap embedding only
    // are TrueType but not embeddable. The Type 1 face is vector only, and the unknown and empty
    // names fail all three tests.
    const struct {
        const char* face;
        bool trueType;
        bool vector;
        bool embeddable;
    } cases[] = {
        {"Liberation Sans", true, true, true},
        {"DejaVu Serif", true, true, true},
        {"Arial", true, true, true}, // the metric-compatible face the system binds to the name
        {Type1Family, false, true, false},
        {"Lvtest Fs 00000", true, true, true},
        {"Lvtest Fs 00002", true, true, true},  // restricted licence: not in the mask
        {"Lvtest Fs 00004", true, true, true},  // preview and print
        {"Lvtest Fs 00008", true, true, true},  // editable
        {"Lvtest Fs 00100", true, true, false}, // no subsetting
        {"Lvtest Fs 00200", true, true, false}, // bitmap embedding only
        {"No Such Face At All", false, false, false},
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        const QString face = QString::fromUtf8(c.face);
        EXPECT_EQ(IsTrueTypeFont(face), c.trueType) << c.face;
        EXPECT_EQ(IsVectorFont(face), c.vector) << c.face;
        EXPECT_EQ(IsEmbeddableFont(face), c.embeddable) << c.face;
    }
}

// A face name the system has no family of is listed as named, with the face drawn for it; the
// next name drops it again, and a listed family is chosen without a new entry.
TEST(FontComboBoxFaceName, AFaceTheSystemLacksIsListedWithTheFaceDrawnForIt) {
    TFontComboBox combo;
    // The count before any SetFaceName; each missing name must give exactly one entry above it.
    const int listed = combo.count();
    const struct {
        const char* name;
        const char* substitute; // empty: whatever fallback the system picks
    } cases[] = {
        {"Times New Roman", "Liberation Serif"},
        {"Arial", "Liberation Sans"},
        {"No Such Face At All", ""},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        // A name the system does have is simply selected and shows no substitute, so the checks
        // below would not apply.
        if (QFontDatabase::families().contains(name))
            continue; // installed here: nothing is substituted
        combo.SetFaceName(name);
        ASSERT_GE(combo.currentIndex(), 0) << c.name;
        EXPECT_EQ(combo.currentText(), name);
        EXPECT_EQ(combo.count(), listed + 1) << "one entry for the name";
        const QString shown = combo.DisplayText(combo.currentIndex());
        // For the unknown face only the shape is checked: longer than name.size() + 3, that is the
        // name plus " (" and ")", means some substitute text stands between the parentheses.
        if (*c.substitute) {
            EXPECT_EQ(shown, name + QStringLiteral(" (") + QLatin1String(c.substitute) + QStringLiteral(")"));
        } else {
            EXPECT_TRUE(shown.startsWith(name + QStringLiteral(" (")) && shown.size() > name.size() + 3)
                << shown.toStdString();
        }
    }
    // Matching ignores case: the lower-case name selects the listed family, whose entry shows no
    // substitute, and the entry added for the last missing name is dropped, bringing the count
    // back to listed.
    combo.SetFaceName(QStringLiteral("dejavu sans"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(combo.DisplayText(combo.currentIndex()), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(combo.count(), listed) << "the substitute's entry is gone";
    // An empty name selects nothing, leaving index -1.
    combo.SetFaceName(QString());
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST_F(TestFonts, TheListHoldsTheSystemsFacesSorted) {
    TFontComboBox combo;
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items.append(combo.itemText(i));
    EXPECT_TRUE(items.contains(QLatin1String("Liberation Sans")));
    EXPECT_TRUE(items.contains(QLatin1String("DejaVu Sans")));
    EXPECT_TRUE(items.contains(QLatin1String(Type1Family)));
    EXPECT_FALSE(items.contains(QLatin1String("Default")));
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    }));
    // A set built from the items has the same size only if no name appears twice.
    EXPECT_EQ(items.size(), QSet<QString>(items.begin(), items.end()).size());
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.maxVisibleItems(), 16);
}

TEST_F(TestFonts, TrueTypeOnlyListsTrueTypeFaces) {
    TFontComboBox combo;
    const int all = combo.count();
    // Starting away from index 0 shows that switching the filter on resets the choice to the first
    // entry.
    combo.setCurrentIndex(3);
    combo.SetTTonly(true);
    EXPECT_TRUE(combo.TTonly());
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.findText(QLatin1String(Type1Family)), -1);
    EXPECT_GE(combo.findText(QStringLiteral("Liberation Serif")), 0);
    for (int i = 0; i < combo.count(); ++i)
        EXPECT_TRUE(IsTrueTypeFont(combo.itemText(i))) << combo.itemText(i).toStdString();

    // Reloading the list to draw items in their own fonts must apply the filter again, not bring
    // the Type 1 face back.
    combo.SetUseItemFont(true);
    EXPECT_TRUE(combo.TTonly()) << "reloading keeps the TrueType filter";
    EXPECT_EQ(combo.findText(QLatin1String(Type1Family)), -1);
    // Turning the filter off restores the full count from before.
    combo.SetTTonly(false);
    EXPECT_EQ(combo.count(), all);
}

TEST(FontComboBox, TrueTypeMarkIsTwoOverlappingLetters) {
    // The mark is a 12 by 12 image: a grey T at the top left with a black T offset by (4,3) drawn
    // over it, and every other pixel in the colour passed in. Each pixel below tests the edge of a
    // bar, serif, stem or foot, or a spot just past one.
    const QImage mark = TFontComboBox::TrueTypeMark(Qt::white);
    ASSERT_EQ(mark.size(), QSize(12, 12));
    const QRgb grey = qRgb(128, 128, 128), black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    const struct {
        int x, y;
        QRgb colour;
    } pixels[] = {
        // grey T at (0,0): bar x 0..6 at y 0, right serif x 7 at y 0..2, left serif x 0 at y 0..2,
        // stem x 3..4 at y 0..7, foot x 1..5 at y 8
        {0, 0, grey},
        {6, 0, grey},
        {7, 0, grey},
        {7, 2, grey},
        {7, 3, black},
        {0, 2, grey},
        {0, 3, white},
        {1, 1, white},
        {3, 2, grey},
        {3, 7, grey},
        {3, 8, grey},
        {1, 8, grey},
        {5, 8, grey},
        {6, 8, white},
        {2, 4, white},
        // black T at (4,3) over it
        {4, 3, black},
        {10, 3, black},
        {11, 3, black},
        {11, 5, black},
        {11, 6, white},
        {4, 5, black},
        {4, 6, grey},
        {5, 4, white},
        {7, 10, black},
        {8, 10, black},
        {7, 11, black},
        {5, 11, black},
        {9, 11, black},
        {10, 11, white},
        {6, 3, black},
        {9, 7, white},
        {11, 11, white},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(mark.pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
    // Pixel (11,0) lies outside both letters, so it takes the colour passed in.
    EXPECT_EQ(TFontComboBox::TrueTypeMark(Qt::blue).pixel(11, 0), qRgb(0, 0, 255));
}

TEST_F(TestFonts, ListItemsCarryTheMarkOnlyForTrueTypeFaces) {
    TFontComboBox combo;
    // DrawItem fills the row with this colour, so pixels it does not ink show it rather than the
    // magenta fill.
    const QRgb base = combo.palette().color(QPalette::Base).rgb();
    const auto draw = [&](const QString& face, bool editPart) {
        QImage image(200, 20, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        // DrawItem draws one row into a 200 by 20 image; editPart selects the closed control's
        // field instead of a drop-down row.
        combo.DrawItem(painter, combo.findText(face), QRect(0, 0, 200, 20), false, editPart);
        return image;
    };
    const QImage trueType = draw(QStringLiteral("Liberation Sans"), false);
    // The mark is placed 2 pixels in from the corner, so its black T starts at (2+4, 2+3) and its
    // grey T at (2,2).
    EXPECT_EQ(trueType.pixel(2 + 4, 2 + 3), qRgb(0, 0, 0));
    EXPECT_EQ(trueType.pixel(2, 2), qRgb(128, 128, 128));
    EXPECT_EQ(trueType.pixel(1, 1), base);
    const QImage edit = draw(QStringLiteral("Liberation Sans"), true);
    EXPECT_NE(edit.pixel(2 + 4, 2 + 3), qRgb(0, 0, 0)) << "no mark in the closed control's field";
    const QImage type1 = draw(QLatin1String(Type1Family), false);
    // A Type 1 face gets no mark: both mark pixels keep the background colour.
    EXPECT_EQ(type1.pixel(2 + 4, 2 + 3), base);
    EXPECT_EQ(type1.pixel(2, 2), base);

    // In the list the name starts 16 pixels in; in the field at the left edge.
    const auto firstInk = [&](const QImage& image) {
        // The first column holding a pixel that is neither background nor the mark's black or grey
        // is taken as where the face name's text begins.
        const QRgb text = combo.palette().color(QPalette::Text).rgb();
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixel(x, y) != base && image.pixel(x, y) != qRgb(0, 0, 0) &&
                    image.pixel(x, y) != qRgb(128, 128, 128))
                    return x;
        (void)text;
        return -1;
    };
    EXPECT_GE(firstInk(trueType), 16);
    EXPECT_LT(firstInk(edit), 8);
}

TEST(FontComboBox, ItemHeightIsTwiceThePointSize) {
    TFontComboBox combo;
    QFont font = combo.font();
    font.setPointSize(11);
    combo.setFont(font);
    // ItemHeight is twice the point size, so 11 points gives 22 and 14 gives 28. The view's row
    // size hint follows a font change on the same combo.
    EXPECT_EQ(combo.ItemHeight(), 22);
    ASSERT_GT(combo.count(), 0);
    EXPECT_EQ(combo.view()->sizeHintForRow(0), 22);
    font.setPointSize(14);
    combo.setFont(font);
    EXPECT_EQ(combo.view()->sizeHintForRow(0), 28);
}

TEST(FontComboBox, AChoiceCanSetTheFontOfEveryForm) {
    QDialog first;
    QDialog second;
    // The combo is created with the first dialog as its parent and is not deleted here.
    auto* combo = new TFontComboBox(&first);
    (new QVBoxLayout(&first))->addWidget(combo);
    first.show();
    second.show();
    const QString before = second.font().family();
    const int libSans = combo->findText(QStringLiteral("Liberation Sans"));
    const int libSerif = combo->findText(QStringLiteral("Liberation Serif"));
    ASSERT_GE(libSans, 0);
    ASSERT_GE(libSerif, 0);

    QSignalSpy changes(combo, &TFontComboBox::OnChange);
    // Starting one row above the wanted face, a Down key press selects it, so the choice arrives
    // as a user's key press.
    combo->setCurrentIndex(libSans - 1);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(second.font().family(), before) << "only with UpdateAllForms";

    // With SetUpdateAllForms on, the chosen family is applied to every open form, the combo's own
    // dialog included.
    combo->SetUpdateAllForms(true);
    combo->setCurrentIndex(libSerif - 1);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(second.font().family(), QLatin1String("Liberation Serif"));
    EXPECT_EQ(first.font().family(), QLatin1String("Liberation Serif"));
}

} // namespace
