/*
 * Builds the about dialog. The constructor lays out a title label, a release label that FormCreate
 * fills, a read-only contact memo and a default OK button at a fixed width. Each show sets the
 * title and product name, then grows the memo until its text fits. Esc presses OK, and
 * ShowAboutForm runs the dialog modally on the stack.
 */
#include "widgets/HelpAbout.h"

#include "base/ProgramTitle.h"
#include "platform/App_Common.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("About ");

const QString kContactText =
    QStringLiteral("Lumenvale is made by Greyfennelsoft.\n\n"
                   "We are glad to hear how you use it: send us your comments, questions and suggestions "
                   "through the Greyfennelsoft Forum (Help menu, \"Join the Greyfennelsoft Forum\"), where "
                   "news of improvements and upgrades appears first.");

constexpr int kFormWidth = 340;
constexpr int kContactHeight = 96;
constexpr int kMaxContactLines = 30;

} // namespace

// With version "1.2" and blanks 3, the result is "1.2", three spaces, then the date.
QString ReleaseText(const QString& version, const QString& date, int blanks) {
    const QString shown = version.isEmpty() ? QStringLiteral("No version information found") : version;
    return shown + QString(blanks, QLatin1Char(' ')) + date;
}

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(kCaption);
    // Only a title, a system menu and a close button are asked for, so there is no minimise or
    // maximise button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    ProductName_ = new QLabel(this);
    ProductName_->setAlignment(Qt::AlignCenter);
    QFont title = ProductName_->font();
    title.setPixelSize(19);
    title.setBold(true);
    title.setItalic(true);
    ProductName_->setFont(title);
    lblCurrent_Release_ = new QLabel(this);
    lblCurrent_Release_->setAlignment(Qt::AlignCenter);
    Contact_ = new QPlainTextEdit(this);
    Contact_->setReadOnly(true);
    Contact_->setPlainText(kContactText);
    Contact_->setFixedHeight(kContactHeight);
    OKButton_ = new QPushButton(QStringLiteral("OK"), this);
    OKButton_->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProductName_);
    layout->addWidget(lblCurrent_Release_);
    layout->addWidget(Contact_);
    layout->addWidget(OKButton_, 0, Qt::AlignHCenter);
    setFixedWidth(kFormWidth);

    connect(OKButton_, &QPushButton::clicked, this, &QDialog::accept);
    // Called last, after every label exists, because it writes to the release label.
    FormCreate();
}

void TAboutForm::FormCreate() {
    lblCurrent_Release_->setText(ReleaseText(ExeVersionText(), ExeFileDateText(), 3));
}

void TAboutForm::showEvent(QShowEvent* event) {
    // FormShow runs before the base handler. The contact text is fitted after it, once the dialog
    // is laid out with its final fonts.
    FormShow();
    QDialog::showEvent(event);
    fitContactText();
}

// The contact text shows whole, whatever the font: the memo grows a line at a time while its
// text still needs scrolling.
void TAboutForm::fitContactText() {
    layout()->activate();
    // The loop takes at most kMaxContactLines steps, so a text that never fits cannot loop
    // forever. Each activate applies the new height at once, so the next test reads the scroll
    // bar's new range.
    for (int lines = 0; lines < kMaxContactLines && Contact_->verticalScrollBar()->maximum() > 0; ++lines) {
        Contact_->setFixedHeight(Contact_->height() + Contact_->fontMetrics().lineSpacing());
        layout()->activate();
    }
    // The dialog then takes the size that its grown memo needs.
    adjustSize();
}

void TAboutForm::FormShow() {
    setWindowTitle(kCaption + kProgramTitle);
    ProductName_->setText(kProgramTitle);
    OKButton_->setFocus();
}

// OK is also the cancel button: Esc closes the box with its answer.
void TAboutForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Clicking emits clicked, so Esc accepts the dialog rather than rejecting it as QDialog
        // would. Esc with a modifier goes to the base class.
        OKButton_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowAboutForm(QWidget* parent) {
    TAboutForm form(parent);
    form.exec();
}
