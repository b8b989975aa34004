/*
 * Shows a message request as a modal QMessageBox and maps the button the user clicks back to the
 * request's button and its modal result. Requested buttons become Qt's standard buttons, except
 * mbAll, which is added as a text button. A spacer added to the box's grid keeps the box wide
 * enough for its title. TProgramMessages installs this service through a TMessageServiceScope
 * unless the environment asks for stderr.
 */
#include "platform/QtMessageService.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace {

// mtCustom, and any value not listed, gives a box without an icon.
QMessageBox::Icon iconOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    case mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton standardButtonOf(TMsgDlgBtn button) {
    switch (button) {
    case mbYes:
        return QMessageBox::Yes;
    case mbNo:
        return QMessageBox::No;
    case mbOK:
        return QMessageBox::Ok;
    case mbCancel:
        return QMessageBox::Cancel;
    case mbAbort:
        return QMessageBox::Abort;
    case mbRetry:
        return QMessageBox::Retry;
    case mbIgnore:
        return QMessageBox::Ignore;
    case mbAll:
        break; // Qt has no "All" button: made by hand
    case mbNoToAll:
        return QMessageBox::NoToAll;
    case mbYesToAll:
        return QMessageBox::YesToAll;
    case mbHelp:
        return QMessageBox::Help;
    }
    return QMessageBox::NoButton;
}

// The texts break lines with CR (as the message boxes they were written for did).
QString displayText(QString text) {
    // CR LF is replaced first so that each pair becomes a single break; replacing lone CRs first
    // would turn "\r\n" into two breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

int CaptionRoomWidth(const QString& caption) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    // Each title-bar button is taken as the font's height plus 10 pixels. With a 16-pixel line
    // that is 26 pixels, so 104 pixels are added to the caption's advance.
    const int button = metrics.height() + 10;
    return metrics.horizontalAdvance(caption) + 4 * button;
}

void MakeRoomForCaption(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    // A box whose layout is not a grid keeps its own width.
    if (!grid)
        return;
    // The box takes its width from its layout's minimum when it is shown.
    grid->addItem(
        new QSpacerItem(CaptionRoomWidth(box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
        grid->rowCount(), 0, 1, grid->columnCount());
}

TModalResult TQtMessageService::Show(const TMessageRequest& request) {
    QMessageBox box(iconOf(request.Type), request.Caption, displayText(request.Text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    QMap<QAbstractButton*, TMsgDlgBtn> buttons;
    for (TMsgDlgBtn b : request.Buttons) {
        const QString caption = request.ButtonCaptions.value(b);
        // mbAll gets a text button with AcceptRole. Every other kind gets its standard button,
        // whose text is replaced when the request gives a caption.
        QPushButton* button = b == mbAll ? box.addButton(caption.isEmpty() ? QMessageBox::tr("All") : caption,
                                                         QMessageBox::AcceptRole)
                                         : box.addButton(standardButtonOf(b));
        if (!caption.isEmpty())
            button->setText(caption);
        // The map turns the clicked button back into the request's button after exec returns.
        buttons.insert(button, b);
        if (b == request.DefaultButton)
            box.setDefaultButton(button);
    }
    MakeRoomForCaption(box);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // When no button was clicked, or the clicked one was not added here, a question answers Cancel
    // and anything else answers OK.
    if (!clicked || !buttons.contains(clicked))
        return request.IsQuestion() ? mrCancel : mrOk;
    return ModalResultOf(buttons.value(clicked));
}

TProgramMessages::TProgramMessages() {
    // Any value other than exactly "stderr" shows boxes on screen. With "stderr" the scope stays
    // empty, so this service is not installed.
    if (qEnvironmentVariable("LUMENVALE_MESSAGES") != QLatin1String("stderr"))
        scope_.emplace(service_);
}
