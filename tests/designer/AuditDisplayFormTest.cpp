// The audit results window on its own: the status of each slide from the statistics the player
// wrote (the thresholds, the late flag, the slides whose timing means nothing), the duration
// texts, the total, the two sorting columns, and a click naming the line's own slide.

#include "designer/AuditDisplayForm.h"

#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Form = TAuditDisplayForm;

// A show built slide by slide, a form opened on it, and the slide indexes the form's click
// callback reported, in order.
class AuditDisplayFormTest : public testing::Test {
protected:
    // Appends a slide at the end of the show; by default it names a JPEG, moves on by elapsed time
    // and has 4000 ms of additional time, the kind of slide the status rules rate.
    TSlide& add(const QString& fileName = QStringLiteral("/pictures/Slide.JPG")) {
        auto slide = std::make_unique<TSlide>(&show);
        slide->FileName = fileName;
        slide->Duration = sdTimeElapsed;
        slide->Additional_Time = 4000;
        return *TSlide::AddToShow(std::move(slide), show, show.Slides().Count());
    }
    // Writes the statistics as a run would leave them: PlayTime is the spare time in ms (negative
    // when late), PlayedLate the transition flag, PlayCount how often it was shown, which decides
    // whether the first slide is rated.
    static void measure(TSlide& slide, int spare, bool late = false, int count = 1) {
        slide.PlayState = TPlayState::Measured;
        slide.PlayTime = spare;
        slide.PlayedLate = late;
        slide.PlayCount = count;
    }
    Form& open() {
        // The form reads the show when built, so every slide and statistic must be set before
        // open; its callback appends each index it reports to clicked.
        form = std::make_unique<Form>(&show, [this](int index) { clicked.append(index); });
        form->show();
        return *form;
    }
    // row must be in range, since the item is dereferenced without a check.
    QTreeWidgetItem& line(int row) const { return *form->lvAudit->topLevelItem(row); }
    // Slide numbers in the current row order, read back through the form so that sorting can be
    // checked.
    QList<int> order() const {
        QList<int> numbers;
        for (int row = 0; row < form->lvAudit->topLevelItemCount(); ++row)
            numbers.append(Form::SlideNumber(line(row)));
        return numbers;
    }

    TSlideShow show;
    std::unique_ptr<Form> form;
    QList<int> clicked;
};

TEST_F(AuditDisplayFormTest, EachSlideReadsAsItsStatisticsSay) {
    // Thresholds traced from the cases: 1500 and up is Ok, 0 to 1499 Tight, below 0 Late. A set
    // late flag keeps that word, adds the transition text and gives the late picture in every such
    // case here. The first slide shown once, a measured spacer without the flag and a slide
    // waiting for Enter read N/A; a slide not played reads Unknown.
    const struct {
        const char* what;
        std::function<void(TSlide&)> setUp;
        const char* name;
        const char* status;
        int picture;
        const char* spare; // empty: none shown
    } cases[] = {
        {"the first slide, shown once", [](TSlide& s) { measure(s, 3000); }, "slide.jpg", "N/A", Form::spNone,
         ""},
        {"just tight", [](TSlide& s) { measure(s, 1499); }, "slide.jpg", "Tight", Form::spTight, "1499"},
        {"just ok", [](TSlide& s) { measure(s, 1500); }, "slide.jpg", "Ok", Form::spOk, "1500"},
        {"no time to spare", [](TSlide& s) { measure(s, 0); }, "slide.jpg", "Tight", Form::spTight, "0"},
        {"just late", [](TSlide& s) { measure(s, -1); }, "slide.jpg", "Late", Form::spLate, "-1"},
        {"ok, but the transition outlasted it", [](TSlide& s) { measure(s, 2000, true); }, "slide.jpg",
         "Ok, but transition time exceeds duration", Form::spLate, "2000"},
        {"tight, and the transition outlasted it", [](TSlide& s) { measure(s, 100, true); }, "slide.jpg",
         "Tight, and transition time exceeds duration", Form::spLate, "100"},
        {"late, and the transition outlasted it", [](TSlide& s) { measure(s, -50, true); }, "slide.jpg",
         "Late, and transition time exceeds duration", Form::spLate, "-50"},
        {"a measured spacer",
         [](TSlide& s) {
             // A spacer with no file is named (Spacer), and its 3000 ms still reads N/A.
             s.Spacer = true;
             s.FileName.clear();
             measure(s, 3000);
         },
         "(Spacer)", "N/A", Form::spNone, ""},
        {"a spacer the transition outlasted",
         [](TSlide& s) {
             s.Spacer = true;
             // With the late flag a spacer is rated like any slide: 700 ms is Tight.
             measure(s, 700, true);
         },
         "(Spacer)", "Tight, and transition time exceeds duration", Form::spLate, "700"},
        {"a slide that waits for Enter",
         [](TSlide& s) {
             s.Duration = sdEnterPressed;
             measure(s, 9000);
         },
         "slide.jpg", "N/A", Form::spNone, ""},
        {"not shown in the run", [](TSlide&) {}, "slide.jpg", "Unknown", Form::spNone, ""},
        {"a blank slide",
         [](TSlide& s) {
             // A cleared file name without Spacer reads (Blank) and is rated normally.
             s.FileName.clear();
             measure(s, 5000);
         },
         "(Blank)", "Ok", Form::spOk, "5000"},
        {"a clip, named in lower case",
         [](TSlide& s) {
             // Only the file's name is shown, in lower case: /Videos/Holiday.AVI reads
             // holiday.avi.
             s.FileName = QStringLiteral("/Videos/Holiday.AVI");
             measure(s, 1600);
         },
         "holiday.avi", "Ok", Form::spOk, "1600"},
    };
    // The expected total adds the spare texts of the rated lines: 1499 + 1500 + 0 - 1 + 2000 + 100
    // - 50 + 700 + 5000 + 1600 = 12348.
    int total = 0;
    for (const auto& c : cases) {
        c.setUp(add());
        total += QByteArray(c.spare).toInt();
    }
    open();
    ASSERT_EQ(form->lvAudit->topLevelItemCount(), static_cast<int>(std::size(cases)));
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
        const auto& c = cases[row];
        const QTreeWidgetItem& l = line(row);
        // The number is right-aligned in four places, so row 0 reads "   1".
        EXPECT_EQ(l.text(Form::colNumber), QString::asprintf("%4d", row + 1)) << c.what;
        EXPECT_EQ(l.text(Form::colSlide), QLatin1String(c.name)) << c.what;
        EXPECT_EQ(l.text(Form::colStatus), QLatin1String(c.status)) << c.what;
        EXPECT_EQ(l.text(Form::colSpare), QLatin1String(c.spare)) << c.what;
        EXPECT_EQ(Form::StatusPicture(l), c.picture) << c.what;
        // A line has an icon exactly when its picture is not spNone.
        EXPECT_EQ(l.icon(Form::colPicture).isNull(), c.picture == Form::spNone) << c.what;
        EXPECT_EQ(Form::SlideNumber(l), row + 1) << c.what;
    }
    EXPECT_EQ(form->lblTotMsToSpare->text(), QStringLiteral("Total Millisecs to Spare = %1").arg(total))
        << "N/A and Unknown lines do not count";
    // The window marks the slides whose timing means nothing.
    for (int index : {0, 8, 10})
        EXPECT_EQ(show.Slides().Slide(index)->PlayState, TPlayState::NotApplicable) << index;
    // The unplayed slide is left NotMeasured, unlike the first slide, the measured spacer and the
    // Enter slide just checked.
    EXPECT_EQ(show.Slides().Slide(11)->PlayState, TPlayState::NotMeasured);
}

// With PlayCount 2 the show looped, so the first slide's 2500 ms is rated Ok and counted: 2500 +
// 1800 = 4300.
TEST_F(AuditDisplayFormTest, TheFirstSlideIsMeasuredOnceTheShowLooped) {
    measure(add(), 2500, false, 2);
    measure(add(), 1800, false, 2);
    open();
    EXPECT_EQ(line(0).text(Form::colStatus), QStringLiteral("Ok"));
    EXPECT_EQ(form->lblTotMsToSpare->text(), QStringLiteral("Total Millisecs to Spare = 4300"));
}

// Each duration kind quotes the slide's Additional_Time of 250; a value outside the known kinds,
// here 17, reads unknown.
TEST_F(AuditDisplayFormTest, TheDurationColumnSaysWhenTheSlideMovesOn) {
    const struct {
        TSlideDurationType duration;
        const char* text;
    } cases[] = {
        {sdEnterPressed, "Enter pressed"},
        {sdTimeElapsed, "250 ms."},
        {sdForeSoundEnded, "Sound track A ends plus 250 ms."},
        {sdBackSoundEnded, "Sound track B ends plus 250 ms."},
        {sdForeSoundSync, "Sound track A reaches 250 ms."},
        {sdBackSoundSync, "Sound track B reaches 250 ms."},
        {static_cast<TSlideDurationType>(17), "unknown"},
    };
    for (const auto& c : cases) {
        TSlide& slide = add();
        slide.Duration = c.duration;
        slide.Additional_Time = 250;
    }
    open();
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row)
        EXPECT_EQ(line(row).text(Form::colDuration), QLatin1String(cases[row].text)) << row;
}

// Title, modeless, help context 3002, header texts, the 18-pixel picture column, a slide column of
// at least 200 and the button caption, as the form builds them.
TEST_F(AuditDisplayFormTest, TheWindowIsBuiltAsDesigned) {
    add();
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Audit Results"));
    EXPECT_FALSE(form->isModal());
    EXPECT_EQ(form->property("HelpContext").toInt(), 3002);
    const QStringList headers = {QString(),
                                 QStringLiteral("Slide Number"),
                                 QStringLiteral("Slide"),
                                 QStringLiteral("Duration Type"),
                                 QStringLiteral("Audit Status"),
                                 QStringLiteral("Millecs to Spare")};
    for (int column = 0; column < headers.size(); ++column)
        EXPECT_EQ(form->lvAudit->headerItem()->text(column), headers[column]);
    EXPECT_EQ(form->lvAudit->header()->sectionSize(Form::colPicture), 18);
    EXPECT_GE(form->lvAudit->header()->sectionSize(Form::colSlide), 200);
    EXPECT_EQ(form->BitBtn1->text(), QStringLiteral("&Close"));
}

// Count 2 so that every line, the first included, has a spare time to sort on.
TEST_F(AuditDisplayFormTest, OnlyTheNumberAndTheSpareTimeSortTheLines) {
    for (int spare : {300, -20, 5000, 1600})
        measure(add(), spare, false, 2);
    open();
    EXPECT_FALSE(form->SortToggle());
    // Emits the header's click signal directly; it flips SortToggle and sorts by spare ascending,
    // and -20, 300, 1600, 5000 belong to slides 2, 1, 4, 3.
    form->lvAudit->header()->sectionClicked(Form::colSpare);
    EXPECT_TRUE(form->SortToggle());
    EXPECT_EQ(order(), QList<int>({2, 1, 4, 3})) << "the first click sorts ascending";
    // Sorting the same column again reverses the order.
    form->SortBy(Form::colSpare);
    EXPECT_EQ(order(), QList<int>({3, 4, 1, 2})) << "then descending";
    // A column that does not sort still becomes SortColumn but leaves the rows as they are.
    form->SortBy(Form::colStatus);
    EXPECT_EQ(order(), QList<int>({3, 4, 1, 2})) << "other columns leave the order";
    EXPECT_EQ(form->SortColumn(), Form::colStatus);
    // The number column sorts ascending on each of two calls, whatever SortToggle holds.
    for (int click = 0; click < 2; ++click) {
        form->SortBy(Form::colNumber);
        EXPECT_EQ(order(), QList<int>({1, 2, 3, 4})) << "ascending whatever the toggle";
    }
}

TEST_F(AuditDisplayFormTest, AClickNamesTheLinesOwnSlide) {
    for (int spare : {300, -20, 5000})
        measure(add(), spare, false, 2);
    open();
    form->SortBy(Form::colSpare); // rows now show slides 2, 1, 3
    QTreeWidget* list = form->lvAudit;
    // Row 2 holds slide 3 and row 0 slide 2, so the callback must report zero-based indexes 2 and
    // 1, taken from the line and not from its row.
    const QRect third = list->visualItemRect(list->topLevelItem(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
    const QRect first = list->visualItemRect(list->topLevelItem(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(clicked, QList<int>({2, 1})) << "slide indexes, not rows";
}

TEST_F(AuditDisplayFormTest, ClosingReleasesTheWindow) {
    add();
    open();
    bool released = false;
    QObject::connect(form.get(), &Form::Released, [&released] { released = true; });
    QPointer<Form> window = form.get();
    // Ownership is given up so the window can delete itself on closing without the fixture
    // deleting it again; the QPointer sees the deletion.
    form.release();
    window->BitBtn1->click();
    EXPECT_TRUE(released);
    EXPECT_FALSE(window->isVisible());
    // Runs the posted deferred deletes, which must happen before the window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << "it deletes itself";
}

} // namespace
