// The progress panel that floats over a form: it never changes the form's size, lies in the
// middle of it (also after the form changes size), comes up emptied, and has a stop button only
// when one is asked for.

#include "widgets/ProgressPanel.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A form with a layout of its own, as the export dialogs have.
class ProgressPanel : public testing::Test {
protected:
    ProgressPanel() {
        auto* layout = new QVBoxLayout(&form);
        for (int i = 0; i < 3; ++i)
            layout->addWidget(new QPushButton(QStringLiteral("Button %1").arg(i), &form));
        form.resize(500, 300);
        form.show();
    }

    static QString describe(const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    // The panel's centre lies within a pixel of the form's (odd sizes round down).
    void expectCentred(const TProgressPanel& panel) const {
        const QPoint offset = panel.geometry().center() - form.rect().center();
        EXPECT_LE(std::abs(offset.x()), 1) << describe(panel.geometry()).toStdString();
        EXPECT_LE(std::abs(offset.y()), 1) << describe(panel.geometry()).toStdString();
    }

    QDialog form;
};

TEST_F(ProgressPanel, ShowingAndHidingItLeavesTheFormAsItWasAndItLiesInTheMiddle) {
    TProgressPanel panel(&form);
    const QSize before = form.size();
    panel.Label()->setText(QStringLiteral("left over from the last run"));
    panel.Bar()->setValue(70);
    panel.ShowCentred();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(panel.Label()->text().isEmpty());
    EXPECT_EQ(panel.Bar()->value(), 0);
    EXPECT_EQ(panel.width(), TProgressPanel::kWidth);
    EXPECT_GE(panel.height(), panel.sizeHint().height());
    expectCentred(panel);
    // Above the form's own controls.
    EXPECT_EQ(form.children().last(), &panel);

    panel.Label()->setText(QStringLiteral("Archiving a picture with a rather long name.jpg"));
    panel.hide();
    EXPECT_EQ(form.size(), before);

    panel.ShowCentred();
    form.resize(700, 450);
    expectCentred(panel);
    EXPECT_EQ(form.size(), QSize(700, 450));
}

TEST_F(ProgressPanel, ANarrowFormGetsANarrowerPanel) {
    form.setMinimumSize(0, 0);
    form.resize(200, 300);
    TProgressPanel panel(&form);
    panel.ShowCentred();
    EXPECT_EQ(panel.width(), 200 - 2 * TProgressPanel::kFormMargin);
    expectCentred(panel);
}

TEST_F(ProgressPanel, TheStopButtonAndAHeadingComeOnlyWhenAskedFor) {
    const TProgressPanel plain(&form);
    EXPECT_EQ(plain.StopButton(), nullptr);

    TProgressPanel stoppable(&form, QStringLiteral("Stop"));
    ASSERT_NE(stoppable.StopButton(), nullptr);
    EXPECT_EQ(stoppable.StopButton()->text(), QStringLiteral("Stop"));
    auto* heading = new QLabel(QStringLiteral("Collecting show: trip.sho"));
    stoppable.AddAbove(heading);
    stoppable.ShowCentred();
    EXPECT_EQ(heading->parentWidget(), &stoppable);
    // Heading, label, bar, button from top to bottom, each wholly inside the panel.
    const QList<QWidget*> order{heading, stoppable.Label(), stoppable.Bar(), stoppable.StopButton()};
    for (int i = 0; i < order.size(); ++i) {
        EXPECT_TRUE(stoppable.rect().contains(order[i]->geometry())) << i;
        if (i > 0) {
            EXPECT_GE(order[i]->geometry().top(), order[i - 1]->geometry().bottom()) << i;
        }
    }
}

} // namespace
