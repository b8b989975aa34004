// The tip-of-the-day component and its window: the designer's tips and title, the "Show tips at
// startup" answer, the tip drawn at random on showing and on "Next Tip", and the empty list.

#include "designer/KRVTipDialog.h"
#include "designer/KRVTipDialogUnit.h"

#include "base/Random.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// Runs `act` on the tip window once Execute shows it, then makes sure it closes.
void whileShown(std::function<void(TKRVTipDialogForm&)> act) {
    // On a zero timer, so it runs once Execute's modal loop has started and activeModalWidget
    // returns the tip window.
    QTimer::singleShot(0, [act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* form = dynamic_cast<TKRVTipDialogForm*>(modal);
        // When the modal window is some other widget, the test fails but still closes it, so
        // Execute returns instead of blocking forever.
        if (!form) {
            ADD_FAILURE() << "the tip window is not the modal window";
            if (modal)
                modal->close();
            return;
        }
        act(*form);
        // Skipped when act already closed the window, by Close or by Esc.
        if (form->isVisible())
            form->close();
    });
}

// The generator's clock gives `value` to every Randomize of the scope.
struct FixedRandomizeClock {
    // The hook reads now each time it is called, so assigning clock.now later changes what the
    // next Randomize sees.
    explicit FixedRandomizeClock(std::uint32_t value) {
        // Captures this, so the object must outlive every Randomize in its scope; the destructor
        // below clears the hook.
        lvrandom::setRandomizeClock([this] { return now; });
        now = value;
    }
    // An empty function replaces the hook, so no call is left holding this once the scope ends.
    ~FixedRandomizeClock() { lvrandom::setRandomizeClock({}); }
    std::uint32_t now = 0;
};

// The index Randomize followed by Random(count) gives at a clock value.
int drawAt(std::uint32_t clock, int count) {
    // The expected index assumes that Randomize at clock value v leaves the same state as
    // setSeed(v); it is computed only after the form has drawn, so it does not shift the form's
    // draw.
    lvrandom::setSeed(clock);
    return lvrandom::Random(count);
}

TEST(DesignerTips, TwentyTwoTipsVerbatimInOrder) {
    const QStringList& tips = DesignerTips();
    // Exactly 22 tips; the first, second, seventeenth and last are checked word for word.
    ASSERT_EQ(tips.size(), 22);
    EXPECT_EQ(tips.first(),
              QStringLiteral("The Video Center lets you generate videos, and burn DVDs or other video "
                             "discs, from many slide shows at once."));
    EXPECT_EQ(tips[1],
              QStringLiteral("Be generous with durations. Not everyone's computer can prepare a slide as "
                             "fast as your's does."));
    EXPECT_EQ(tips[16],
              QStringLiteral("Spacers are great for handling sound effects, like starting, fading out, "
                             "and cross fades--without the screen changing."));
    EXPECT_EQ(tips.last(), QStringLiteral("WMV videos can be streamed to a web page."));
    // The set's size equals the list's, so no tip is listed twice.
    EXPECT_EQ(std::set<QString>(tips.begin(), tips.end()).size(), 22u) << "no tip twice";
}

TEST(DesignerTips, TheDesignersComponentSettings) {
    TKRVTipDialog dialog;
    // Set to true first, so the false read below shows that SetUpDesignerTipDialog clears it.
    dialog.setShowAtStart(true);
    SetUpDesignerTipDialog(dialog);
    EXPECT_EQ(dialog.TitleLabel(), QStringLiteral("Lumenvale Tip of the Day"));
    EXPECT_EQ(dialog.TitleFont().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(dialog.TitleFont().pixelSize(), 16);
    EXPECT_TRUE(dialog.TitleFont().italic());
    EXPECT_EQ(dialog.TitleAlignment(), taLeftJustify);
    EXPECT_EQ(dialog.TitleLayout(), tlTop);
    EXPECT_FALSE(dialog.ShowAtStart());
    // The component holds the same list DesignerTips() returns.
    EXPECT_EQ(dialog.Tips(), DesignerTips());
}

TEST(TipDialogExecute, TheWindowShowsTheComponentsTitleAndTips) {
    TKRVTipDialog dialog;
    SetUpDesignerTipDialog(dialog);
    // Changed after the setup to see both reach the label: taCenter with tlBottom becomes
    // AlignHCenter | AlignBottom.
    dialog.setTitleAlignment(taCenter);
    dialog.setTitleLayout(tlBottom);
    whileShown([](TKRVTipDialogForm& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Tip"));
        EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(form.Label1()->text(), QStringLiteral("Lumenvale Tip of the Day"));
        EXPECT_TRUE(form.Label1()->font().italic());
        EXPECT_EQ(form.Label1()->font().pixelSize(), 16);
        EXPECT_EQ(form.Label1()->alignment(), Qt::AlignHCenter | Qt::AlignBottom);
        EXPECT_TRUE(form.Label1()->wordWrap());
        EXPECT_EQ(form.Label2()->text(), QStringLiteral("Did you know..."));
        EXPECT_TRUE(form.Label2()->font().bold());
        EXPECT_TRUE(form.Label3()->wordWrap());
        // The tip is drawn at random, so only membership in the list can be checked.
        EXPECT_TRUE(DesignerTips().contains(form.Label3()->text())) << form.Label3()->text().toStdString();
        // The panel is coloured with the form palette's ToolTipBase colour.
        EXPECT_EQ(form.Panel()->palette().color(QPalette::Window),
                  form.palette().color(QPalette::ToolTipBase));
        EXPECT_EQ(form.Button1()->text(), QStringLiteral("Next Tip"));
        EXPECT_TRUE(form.Button1()->isEnabled());
        EXPECT_EQ(form.Button2()->text(), QStringLiteral("Close"));
        EXPECT_EQ(form.CheckBox()->text(), QStringLiteral("Show tips at startup"));
        // Close closes the window inside act, so whileShown's own close is skipped.
        QTest::mouseClick(form.Button2(), Qt::LeftButton);
        EXPECT_FALSE(form.isVisible()) << "Close closes the window";
    });
    // Execute returns false even after an ordinary Close.
    EXPECT_FALSE(dialog.Execute());
}

TEST(TipDialogExecute, TheBoxReachesShowAtStart) {
    // Each click toggles the box, so after equals before XOR click: true/true gives false,
    // false/true gives true.
    const struct {
        bool before;
        bool click; // the user clicks the box
        bool after;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "before " << c.before << ", click " << c.click);
        TKRVTipDialog dialog;
        SetUpDesignerTipDialog(dialog);
        dialog.setShowAtStart(c.before);
        whileShown([&c](TKRVTipDialogForm& form) {
            // The box opens showing the component's ShowAtStart value.
            EXPECT_EQ(form.CheckBox()->isChecked(), c.before);
            if (c.click)
                QTest::mouseClick(form.CheckBox(), Qt::LeftButton);
            QTest::mouseClick(form.Button2(), Qt::LeftButton);
        });
        EXPECT_FALSE(dialog.Execute()) << "Execute never answers true";
        EXPECT_EQ(dialog.ShowAtStart(), c.after);

        // The designer's call gives the same answer back.
        whileShown([&c](TKRVTipDialogForm& form) {
            // The same toggle, but Esc closes this time: the box's value is kept either way the
            // window closes.
            if (c.click)
                QTest::mouseClick(form.CheckBox(), Qt::LeftButton);
            QTest::keyClick(&form, Qt::Key_Escape);
        });
        // RunTipDialog takes the current answer and returns the new one, the same as Execute's
        // result above.
        EXPECT_EQ(RunTipDialog(nullptr, c.before), c.after) << "closed with Esc";
    }
}

TEST(TipDialogForm, EmptyAndSingleTipLists) {
    // An empty list and a one-tip list both disable Next Tip; the empty one shows a fixed
    // placeholder text instead of a tip.
    const struct {
        QStringList tips;
        QString shown;
        bool nextEnabled;
    } cases[] = {
        {{}, QStringLiteral("Keine Tips vorhanden!"), false},
        {{QStringLiteral("Only one.")}, QStringLiteral("Only one."), false},
    };
    for (const auto& c : cases) {
        TKRVTipDialogForm form;
        // Tips() gives a reference, so the list is set directly, before showing.
        form.Tips() = c.tips;
        // Showing is what draws the tip, which is why the list must be in place first.
        form.show();
        EXPECT_EQ(form.Label3()->text(), c.shown);
        EXPECT_EQ(form.Button1()->isEnabled(), c.nextEnabled);
        // One entry in both cases: an empty list gains the placeholder as its only tip.
        EXPECT_EQ(form.Tips().size(), 1);
    }
    TKRVTipDialogForm two;
    two.Tips() = {QStringLiteral("A"), QStringLiteral("B")};
    two.show();
    // Two tips are enough to enable Next Tip.
    EXPECT_TRUE(two.Button1()->isEnabled());

    // Through the component: an empty list still shows the window.
    TKRVTipDialog dialog;
    // Execute with no tips still shows the window, with the placeholder and Next Tip disabled.
    whileShown([](TKRVTipDialogForm& form) {
        EXPECT_EQ(form.Label3()->text(), QStringLiteral("Keine Tips vorhanden!"));
        EXPECT_FALSE(form.Button1()->isEnabled());
    });
    EXPECT_FALSE(dialog.Execute());
    // The component's list stays empty, so the placeholder was added only to the window's own
    // copy.
    EXPECT_TRUE(dialog.Tips().isEmpty()) << "the window's list is its own";
}

TEST(TipDialogForm, EachShowingAndNextTipDrawsFromTheClockSeed) {
    // The clock is fixed before showing, so the first draw uses the value 7.
    FixedRandomizeClock clock(7);
    TKRVTipDialogForm form;
    form.Tips() = DesignerTips();
    form.show();
    EXPECT_EQ(form.Label3()->text(), DesignerTips()[drawAt(7, 22)]);
    // 4000000000 lies above the signed 32-bit range, checking that such a clock still matches
    // setSeed with the same value.
    for (std::uint32_t now : {8u, 1000u, 123456789u, 4000000000u}) {
        // A new clock value before each click gives every draw a different seed.
        clock.now = now;
        QTest::mouseClick(form.Button1(), Qt::LeftButton);
        EXPECT_EQ(form.Label3()->text(), DesignerTips()[drawAt(now, 22)]) << "clock " << now;
    }
}

TEST(TipDialogForm, NextTipReachesEveryTipAndMayRepeatOne) {
    FixedRandomizeClock clock(0);
    TKRVTipDialogForm form;
    form.Tips() = DesignerTips();
    form.show();
    std::set<QString> seen;
    bool repeated = false;
    QString previous = form.Label3()->text();
    // Clock values 1 to 2000, one click each: every draw comes from a fresh seed, so the tips
    // reached depend on the seeds alone.
    for (std::uint32_t now = 1; now <= 2000; ++now) {
        clock.now = now;
        QTest::mouseClick(form.Button1(), Qt::LeftButton);
        const QString tip = form.Label3()->text();
        // Next Tip does not exclude the tip just shown, so a tip may repeat on the next draw.
        repeated = repeated || tip == previous;
        previous = tip;
        seen.insert(tip);
    }
    // All 22 tips were drawn at least once across the 2000 seeds.
    EXPECT_EQ(seen.size(), 22u);
    EXPECT_TRUE(repeated) << "the same tip may come twice in a row";
}

} // namespace
