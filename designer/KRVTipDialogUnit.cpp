/*
 * Builds the modal tip window: a title label, a sunken panel with a drawn bulb, a bold heading and
 * a word-wrapped tip label, then a row with the startup check box and two buttons. Its owner fills
 * Tips(), the title label and the check box before exec. Each time the window is shown, showEvent
 * runs FormShow, which makes sure there is at least one tip and shows one drawn at random. "Next
 * Tip" draws again, and "Close" closes the window, which ends the owner's exec.
 */
#include "designer/KRVTipDialogUnit.h"

#include "base/Random.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kFormWidth = 440;
constexpr int kTipHeight = 96; // room for the longest tip in four lines

// The light bulb beside the tip: a yellow glass on a grey screw base.
QPixmap lightBulb() {
    // A 32×48 pixmap cleared to transparent, so only the drawn bulb covers the panel colour behind
    // it.
    QPixmap bulb(32, 48);
    bulb.fill(Qt::transparent);
    QPainter p(&bulb);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(128, 96, 0), 1.5));
    QRadialGradient glow(QPointF(13, 13), 16);
    glow.setColorAt(0, QColor(255, 255, 210));
    glow.setColorAt(1, QColor(250, 210, 40));
    p.setBrush(glow);
    QPainterPath glass;
    // The glass is a circle joined to a short neck. simplified() merges the two into one outline,
    // so no seam line is drawn where they overlap.
    glass.addEllipse(QRectF(3, 2, 26, 26));
    glass.addRect(QRectF(10, 22, 12, 11));
    p.drawPath(glass.simplified());
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(QColor(160, 160, 160));
    // Three bands of the base, 4 pixels apart, at y 33.5, 37.5 and 41.5. The half-pixel offsets
    // put the 1-pixel pen on pixel centres.
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(9.5, 33.5 + 4 * i, 13, 4), 1.5, 1.5);
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(QRectF(13, 45, 6, 2.5));
    return bulb;
}

} // namespace

TKRVTipDialogForm::TKRVTipDialogForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("KRVTipDialogForm"));
    setWindowTitle(QStringLiteral("Tip"));
    // A fixed-size dialog that stays above other windows, with a title bar, a system menu and a
    // close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    Label1_ = new QLabel(this);
    Label1_->setWordWrap(true);
    Label1_->setTextFormat(Qt::PlainText);

    Panel_ = new QFrame(this);
    Panel_->setFrameShape(QFrame::Panel);
    Panel_->setFrameShadow(QFrame::Sunken);
    Panel_->setAutoFillBackground(true);
    QPalette panelColours = Panel_->palette();
    // The panel takes the tooltip colours from the palette, so it follows the platform theme, not
    // fixed colours.
    panelColours.setColor(QPalette::Window, panelColours.color(QPalette::ToolTipBase));
    panelColours.setColor(QPalette::WindowText, panelColours.color(QPalette::ToolTipText));
    Panel_->setPalette(panelColours);
    Bulb_ = new QLabel(Panel_);
    Bulb_->setPixmap(lightBulb());
    Bulb_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    Label2_ = new QLabel(QStringLiteral("Did you know..."), Panel_);
    QFont bold = Label2_->font();
    bold.setBold(true);
    Label2_->setFont(bold);
    Label3_ = new QLabel(Panel_);
    Label3_->setWordWrap(true);
    Label3_->setTextFormat(Qt::PlainText);
    Label3_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The minimum height keeps the panel from changing size as tips of different lengths are
    // shown.
    Label3_->setMinimumHeight(kTipHeight);

    Button1_ = new QPushButton(QStringLiteral("Next Tip"), this);
    Button2_ = new QPushButton(QStringLiteral("Close"), this);
    // As the default button, Close answers the Enter key.
    Button2_->setDefault(true);
    CheckBox_ = new QCheckBox(QStringLiteral("Show tips at startup"), this);

    auto* text = new QVBoxLayout;
    text->addWidget(Label2_);
    text->addWidget(Label3_, 1);
    auto* panel = new QHBoxLayout(Panel_);
    panel->addWidget(Bulb_, 0, Qt::AlignTop);
    panel->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CheckBox_);
    buttons->addStretch(1);
    buttons->addWidget(Button1_);
    buttons->addWidget(Button2_);
    auto* form = new QVBoxLayout(this);
    form->addWidget(Label1_);
    form->addWidget(Panel_, 1);
    form->addLayout(buttons);
    // A fixed width lets the wrapped labels work out their height, and adjustSize in the owner
    // then sets the window's height.
    setFixedWidth(kFormWidth);

    connect(Button1_, &QPushButton::clicked, this, &TKRVTipDialogForm::Button1Click);
    connect(Button2_, &QPushButton::clicked, this, &TKRVTipDialogForm::Button2Click);
}

TKRVTipDialogForm::~TKRVTipDialogForm() = default;

void TKRVTipDialogForm::showEvent(QShowEvent* event) {
    // FormShow runs before the base handler, so the tip text is in place before the window first
    // paints.
    FormShow();
    QDialog::showEvent(event);
}

void TKRVTipDialogForm::FormShow() {
    // Adding a placeholder entry keeps the random draw from working on an empty list.
    if (tips_.isEmpty())
        tips_.append(QStringLiteral("Keine Tips vorhanden!"));
    // With exactly one tip, "Next Tip" could only show the same text again, so it is disabled.
    Button1_->setEnabled(tips_.size() != 1);
    showRandomTip();
}

void TKRVTipDialogForm::Button1Click() {
    showRandomTip();
}

void TKRVTipDialogForm::Button2Click() {
    close();
}

// The same tip may come twice in a row: every draw is from the whole list.
void TKRVTipDialogForm::showRandomTip() {
    // The generator is reseeded on every draw, before each call to Random.
    lvrandom::Randomize();
    const int index = lvrandom::Random(static_cast<std::int32_t>(tips_.size()));
    // QStringList::value returns an empty string for an index outside the list, so a bad index
    // leaves the label blank instead of failing.
    Label3_->setText(tips_.value(index));
}
