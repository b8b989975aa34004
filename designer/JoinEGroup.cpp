/*
 * Builds the forum window and opens the forum's sign-up page from it. The constructor stacks
 * labels, a read-only text box and a button painted with a globe and "Join" in a fixed-width
 * column. FormCreate then reads the forum address from the settings, and the button is wired to
 * btnRegisterClick followed by accept. btnRegisterClick thanks the user, then calls the opener
 * until it succeeds; after each failure it beeps and asks whether to retry, and Cancel copies the
 * address to the clipboard instead. OpenWebAddress, the default opener, passes only http and https
 * addresses that have a host on to ShellOpen.
 */
#include "designer/JoinEGroup.h"

#include "base/MessageService.h"
#include "platform/App_Common.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Join the Greyfennelsoft Forum");

const QString kWhyJoin = QStringLiteral(
    "The forum is the easiest way to share your comments and suggestions with the people who make "
    "Lumenvale, and with other people who make slide shows with it.\n\n"
    "It is also where news of improvements and upgrades appears first.");

const QString kNarrative = QStringLiteral(
    "Your browser will lead you to a sign-up page. We recommend that for your Membership Options "
    "Message Delivery, you select \"Send a Daily Digest,\" the convenient compromise between having "
    "every post emailed to you and having to visit the site yourself.");

// Only the width is fixed; the layout decides the height.
constexpr int kFormWidth = 420;
// Serves both as the pixmap's size and as the button's icon size, so the picture is shown
// unscaled.
constexpr QSize kButtonPicture(180, 56);

QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// The sign-up button's picture: a globe and "Join".
QPixmap joinPicture() {
    // The transparent fill lets the button's face show through everywhere outside the globe and
    // the text.
    QPixmap picture(kButtonPicture);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF globe(6, 6, 44, 44);
    // The light centre sits 8 px up and left of the globe's centre, which gives the sphere its
    // highlight.
    QRadialGradient sea(globe.center() - QPointF(8, 8), 40);
    sea.setColorAt(0, QColor(150, 200, 255));
    sea.setColorAt(1, QColor(20, 70, 170));
    p.setPen(QPen(QColor(10, 40, 110), 1.5));
    p.setBrush(sea);
    p.drawEllipse(globe);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(220, 240, 255), 1));
    // Insetting by 12 on each side leaves a 20 px wide meridian ellipse. The two lines that follow
    // draw the axis and the equator.
    p.drawEllipse(globe.adjusted(12, 0, -12, 0));
    p.drawLine(QPointF(globe.center().x(), globe.top()), QPointF(globe.center().x(), globe.bottom()));
    p.drawLine(QPointF(globe.left(), globe.center().y()), QPointF(globe.right(), globe.center().y()));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(26);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(20, 60, 140));
    // The text box starts at x 58, which is 8 px right of the globe's edge at 6 + 44. That leaves
    // 122 of the 180 px for "Join".
    p.drawText(QRectF(58, 0, kButtonPicture.width() - 58, kButtonPicture.height()), Qt::AlignCenter,
               QStringLiteral("Join"));
    return picture;
}

QString browserFailureText(const QString& address) {
    return QStringLiteral("Your web browser could not be started. You may try again later, or start "
                          "your browser yourself and visit ") +
           address + QStringLiteral(".") + QStringLiteral("\r\r") +
           QStringLiteral("Click on CANCEL to put this address on the ") +
           QStringLiteral("clipboard to paste into your browser, or ") +
           QStringLiteral("click on RETRY to try again.");
}

} // namespace

const QString TJoinEGroupForm::kDefaultForumAddress = QStringLiteral("https://forum.invalid/lumenvale/join");

TJoinEGroupForm::TJoinEGroupForm(QWidget* parent, const TSettings& settings, TAddressOpener opener)
    : QDialog(parent), opener_(opener ? std::move(opener) : TAddressOpener(OpenWebAddress)) {
    setObjectName(QStringLiteral("JoinEGroupForm"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    Label1_ = boldLabel(QStringLiteral("Why Join the Greyfennelsoft Forum?"), this);
    Memo1_ = new QPlainTextEdit(this);
    Memo1_->setReadOnly(true);
    Memo1_->setPlainText(kWhyJoin);
    Memo1_->setFixedHeight(96);
    Label3_ = boldLabel(QStringLiteral("How Do I Join?"), this);
    Label5_ = new QLabel(QStringLiteral("1)  Log on to your internet service provider."), this);
    Label6_ = new QLabel(QStringLiteral("2)  Click on this button:"), this);
    btnRegister_ = new QPushButton(this);
    btnRegister_->setIcon(joinPicture());
    btnRegister_->setIconSize(kButtonPicture);
    btnRegister_->setDefault(true);
    lblNarrative_ = new QLabel(kNarrative, this);
    lblNarrative_->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1_);
    layout->addWidget(Memo1_);
    layout->addWidget(Label3_);
    layout->addWidget(Label5_);
    layout->addWidget(Label6_);
    layout->addWidget(btnRegister_, 0, Qt::AlignHCenter);
    layout->addWidget(lblNarrative_);
    setFixedWidth(kFormWidth);

    // accept runs after btnRegisterClick returns, so the dialog closes with OK even when the
    // address is empty or the browser never opened.
    connect(btnRegister_, &QPushButton::clicked, this, [this] {
        btnRegisterClick();
        accept();
    });
    FormCreate(settings);
}

void TJoinEGroupForm::FormCreate(const TSettings& settings) {
    forumAddress_ = settings.RegReadString(QString(), QStringLiteral("EGROUP"), kDefaultForumAddress,
                                           TRegRoot::LocalMachine);
}

void TJoinEGroupForm::btnRegisterClick() {
    // With no address there is no thank-you message and no browser call.
    if (forumAddress_.isEmpty())
        return;
    MessageDlg(QStringLiteral("Thank you for joining our eGroup"), QStringLiteral("Thank you!"),
               mtInformation, {mbOK});
    // A success ends the loop at once. Retry calls the opener again; any other answer copies the
    // address to the clipboard and leaves the loop.
    while (!opener_(forumAddress_)) {
        QApplication::beep();
        const TModalResult answer =
            MessageDlg(QStringLiteral("Oh, well..."), browserFailureText(forumAddress_), mtError,
                       {mbRetry, mbCancel}, mbRetry);
        if (answer == mrRetry)
            continue;
        QGuiApplication::clipboard()->setText(forumAddress_);
        break;
    }
}

bool OpenWebAddress(const QString& address) {
    // StrictMode makes a malformed address invalid instead of being tolerated.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The scheme is compared in lower case, so "HTTPS" passes. An address such as "http:page" has
    // a scheme but no host and is refused.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return ShellOpen(address);
}

void ShowJoinEGroupForm(QWidget* parent) {
    // The form lives on the stack and is freed when exec returns.
    TJoinEGroupForm form(parent);
    form.exec();
}
