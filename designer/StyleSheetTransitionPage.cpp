// The style sheet dialog's "Transition" page: the default transition and its "Show Me".

#include "designer/StyleSheetForm.h"

#include "model/TransitionUnit.h"
#include "widgets/DropDownRows.h"
#include "widgets/STColors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The characters the transition and direction lists show when closed.
constexpr int kListColumns = 12;

} // namespace

// Each control writes straight into working_.Transition through the bind helpers, and the lambdas
// capture t by reference. They therefore stay valid only as long as working_ does.
QWidget* TStyleSheetForm::buildTransitionPage() {
    auto* page = new QWidget;
    TTransition& t = working_.Transition;

    cbTransition = new QComboBox(page);
    cbTransition->setObjectName(QStringLiteral("cbTransition"));
    LimitDropDownRows(*cbTransition, 16);
    // The pass setting is the list index itself: the binding casts the index to TTEPassSettingType
    // and loadTransition sets the index from it. This item order must therefore match that enum.
    cbPasses = listBox(page, QStringLiteral("cbPasses"), {"One Pass", "Two Passes", "Palette Dependent"});
    cbxReversed = checkBox(page, QStringLiteral("cbxReversed"), "Reversed");
    seMilliseconds = spin(page, QStringLiteral("seMilliseconds"), 100, 60000, 100);
    seBlockWidth = spin(page, QStringLiteral("seBlockWidth"), 1, 6000);
    seBlockHeight = spin(page, QStringLiteral("seBlockHeight"), 1, 6000);
    cbxPuzzle = checkBox(page, QStringLiteral("cbxPuzzle"), "Jigsaw");
    cbxDual = checkBox(page, QStringLiteral("cbxDual"), "Dual");
    cbDirection = new QComboBox(page);
    cbDirection->setObjectName(QStringLiteral("cbDirection"));
    // The lists' longest names would widen the dialog past its design; the lists open wider.
    for (QComboBox* list : {cbTransition, cbDirection}) {
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        list->setMinimumContentsLength(kListColumns);
    }
    seBandWidth = spin(page, QStringLiteral("seBandWidth"), 0, 6000);
    seSmoothing = spin(page, QStringLiteral("seSmoothing"), 0, 6);
    cbxUnroll = checkBox(page, QStringLiteral("cbxUnroll"), "Unroll");
    cbxThreeD = checkBox(page, QStringLiteral("cbxThreeD"), "3D");
    cbxSlideOut = checkBox(page, QStringLiteral("cbxSlideOut"), "Slide Out");
    cbxElasticDst = checkBox(page, QStringLiteral("cbxElasticDst"), "Elastic Destination");
    cbxElasticSrc = checkBox(page, QStringLiteral("cbxElasticSrc"), "Elastic Source");
    auto* pass2 = new QGroupBox(QStringLiteral("Second Pass"), page);
    cbxDistributedTime = checkBox(pass2, QStringLiteral("cbxDistributedTime"), "Distributed Time");
    cbxReversedPass2 = checkBox(pass2, QStringLiteral("cbxReversedPass2"), "Reversed");
    cbxUseSolidColor = checkBox(pass2, QStringLiteral("cbxUseSolidColor"), "Use Solid Color");
    cbColorPass2 = new TSTColorsCombo(pass2);
    cbColorPass2->setObjectName(QStringLiteral("cbColorPass2"));
    cbColorPass2->SetSystemColors(true);
    btnShowTransition = button(page, "btnShowTransition", "Show Me");
    btnShowTransition->setToolTip(QStringLiteral("Demonstrate the transition"));

    // The transition and direction lists are matched to the transition by item data, not position.
    // itemData writes TransitionNumber and Direction, and findData looks them up when loading.
    TListItems items;
    FillTransitionCombo(items);
    fillCombo(cbTransition, items);
    FillDirectionCombo(items);
    fillCombo(cbDirection, items);

    auto* pass2Layout = new QVBoxLayout(pass2);
    for (QWidget* w : std::initializer_list<QWidget*>{cbxDistributedTime, cbxReversedPass2, cbxUseSolidColor,
                                                      cbColorPass2})
        pass2Layout->addWidget(w);
    // The effect and its sizes on the left, its options and the second pass on the right: so
    // the page fits the dialog's design.
    auto* grid = new QGridLayout(page);
    // The transition list spans columns 0 and 1 of the top row, with the pass list in column 2.
    grid->addWidget(cbTransition, 0, 0, 1, 2);
    grid->addWidget(cbPasses, 0, 2);
    auto* time = new QLabel(QStringLiteral("&Time (ms):"), page);
    time->setBuddy(seMilliseconds);
    grid->addWidget(time, 1, 0);
    grid->addWidget(seMilliseconds, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Block Width"), page), 2, 0);
    grid->addWidget(seBlockWidth, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Block Height"), page), 3, 0);
    grid->addWidget(seBlockHeight, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Direction"), page), 4, 0);
    grid->addWidget(cbDirection, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Band Width"), page), 5, 0);
    grid->addWidget(seBandWidth, 5, 1);
    grid->addWidget(new QLabel(QStringLiteral("Smoothing"), page), 6, 0);
    grid->addWidget(seSmoothing, 6, 1);
    auto* options = new QGridLayout;
    int option = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{cbxReversed, cbxPuzzle, cbxDual, cbxUnroll, cbxThreeD,
                                                      cbxSlideOut, cbxElasticDst, cbxElasticSrc}) {
        // The option boxes fill a two-column grid row by row. Dual, the third, lands at row 1
        // column 0; Elastic Source, the eighth, lands at row 3 column 1.
        options->addWidget(w, option / 2, option % 2);
        ++option;
    }
    auto* right = new QVBoxLayout;
    right->addLayout(options);
    right->addWidget(pass2);
    right->addStretch();
    // The options and the second-pass group span rows 1 to 7 of column 2, beside the sizes.
    grid->addLayout(right, 1, 2, 7, 1);
    grid->addWidget(btnShowTransition, 7, 0, 1, 2, Qt::AlignLeft | Qt::AlignBottom);
    // Row 7 takes the spare height, which keeps Show Me at the bottom left.
    grid->setRowStretch(7, 1);

    // Stores the entry's item data, narrowed to a byte, as TransitionNumber, never the list index.
    bindIndex(cbTransition, [this, &t](int i) {
        t.TransitionNumber = static_cast<std::uint8_t>(cbTransition->itemData(i).toInt());
    });
    bindIndex(cbPasses, [&t](int i) { t.PassSetting = static_cast<TTEPassSettingType>(i); });
    bindCheck(cbxReversed, [&t](bool on) { t.Reversed = on; });
    bindSpin(seMilliseconds, [&t](int v) { t.Milliseconds = v; });
    bindSpin(seBlockWidth, [&t](int v) { t.BlockWidth = static_cast<std::uint16_t>(v); });
    bindSpin(seBlockHeight, [&t](int v) { t.BlockHeight = static_cast<std::uint16_t>(v); });
    bindCheck(cbxPuzzle, [&t](bool on) { t.Puzzle = on; });
    bindCheck(cbxDual, [&t](bool on) { t.Dual = on; });
    bindIndex(cbDirection, [this, &t](int i) {
        t.Direction = static_cast<TTEEffectDirection>(cbDirection->itemData(i).toInt());
    });
    bindSpin(seBandWidth, [&t](int v) { t.BandWidth = v; });
    bindSpin(seSmoothing, [&t](int v) { t.Smoothing = static_cast<std::uint8_t>(v); });
    bindCheck(cbxUnroll, [&t](bool on) { t.Unroll = on; });
    bindCheck(cbxThreeD, [&t](bool on) { t.ThreeD = on; });
    bindCheck(cbxSlideOut, [&t](bool on) { t.SlideOut = on; });
    bindCheck(cbxElasticDst, [&t](bool on) { t.ElasticDst = on; });
    bindCheck(cbxElasticSrc, [&t](bool on) { t.ElasticSrc = on; });
    bindCheck(cbxDistributedTime, [&t](bool on) { t.Pass2DistributedTime = on; });
    bindCheck(cbxReversedPass2, [&t](bool on) { t.Pass2Reversed = on; });
    bindCheck(cbxUseSolidColor, [&t](bool on) { t.Pass2UseSolidColor = on; });
    // The color combo has its own signal, so it gets its own handler. It skips writing and marking
    // while loading_ is set.
    connect(cbColorPass2, &TSTColorsCombo::OnChange, this, [this, &t] {
        if (loading_)
            return;
        t.Pass2SolidColor = cbColorPass2->ColorSelected();
        markChanged();
    });
    connect(btnShowTransition, &QPushButton::clicked, this, &TStyleSheetForm::btnShowTransitionClick);
    return page;
}

// An inherited value absent from a list makes findData return -1, and setCurrentIndex(-1) then
// leaves that list with no selection.
void TStyleSheetForm::loadTransition() {
    const TTransition& t = working_.Transition;
    cbTransition->setCurrentIndex(cbTransition->findData(t.TransitionNumber));
    cbPasses->setCurrentIndex(t.PassSetting);
    cbxReversed->setChecked(t.Reversed);
    seMilliseconds->setValue(t.Milliseconds);
    seBlockWidth->setValue(t.BlockWidth);
    seBlockHeight->setValue(t.BlockHeight);
    cbxPuzzle->setChecked(t.Puzzle);
    cbxDual->setChecked(t.Dual);
    cbDirection->setCurrentIndex(cbDirection->findData(t.Direction));
    seBandWidth->setValue(t.BandWidth);
    seSmoothing->setValue(t.Smoothing);
    cbxUnroll->setChecked(t.Unroll);
    cbxThreeD->setChecked(t.ThreeD);
    cbxSlideOut->setChecked(t.SlideOut);
    cbxElasticDst->setChecked(t.ElasticDst);
    cbxElasticSrc->setChecked(t.ElasticSrc);
    cbxDistributedTime->setChecked(t.Pass2DistributedTime);
    cbxReversedPass2->setChecked(t.Pass2Reversed);
    cbxUseSolidColor->setChecked(t.Pass2UseSolidColor);
    cbColorPass2->SetColorSelected(t.Pass2SolidColor);
}

void TStyleSheetForm::btnShowTransitionClick() {
    // Without a showMe_ callback the button does nothing.
    if (!showMe_)
        return;
    TTransition& transition = working_.Transition;
    // Passes the working transition and random set, so the demonstration uses edits not yet saved.
    showMe_(this, cbTransition->currentText(), transition, working_.RandomSet);
    // Clears any region the demonstration left on the transition, so it does not stay in working_.
    transition.Region = QRegion();
}
