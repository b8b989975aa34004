#include "base/MessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

TMessageService* installed = nullptr;

TQtMessageService& qtService() {
    static TQtMessageService service;
    return service;
}

} // namespace

TModalResult ModalResultOf(TMsgDlgBtn button) {
    switch (button) {
    case mbYes:
        return mrYes;
    case mbNo:
        return mrNo;
    case mbOK:
        return mrOk;
    case mbCancel:
        return mrCancel;
    case mbAbort:
        return mrAbort;
    case mbRetry:
        return mrRetry;
    case mbIgnore:
        return mrIgnore;
    case mbAll:
        return mrAll;
    case mbNoToAll:
        return mrNoToAll;
    case mbYesToAll:
        return mrYesToAll;
    case mbHelp:
        return mrNone;
    }
    return mrNone;
}

TMessageService& MessageService() {
    return installed ? *installed : qtService();
}

TMessageService* SetMessageService(TMessageService* service) {
    TMessageService* previous = installed;
    installed = service;
    return previous;
}

TModalResult MessageDlg(const QString& caption, const QString& text, TMsgDlgType type,
                        const QList<TMsgDlgBtn>& buttons, TMsgDlgBtn defaultButton) {
    TMessageRequest request;
    request.Caption = caption;
    request.Text = text;
    request.Type = type;
    request.Buttons = buttons;
    request.DefaultButton = defaultButton;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return MessageService().Show(request);
    // A worker's box: shown by the GUI thread, the worker waiting for the answer.
    TModalResult answer = mrCancel;
    QMetaObject::invokeMethod(
        app, [&answer, &request] { answer = MessageService().Show(request); }, Qt::BlockingQueuedConnection);
    return answer;
}

void ErrorBox(const QString& caption, const QString& text) {
    MessageDlg(caption, text, mtError, {mbOK});
}

namespace {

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
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

TModalResult TQtMessageService::Show(const TMessageRequest& request) {
    QMessageBox box(iconOf(request.Type), request.Caption, displayText(request.Text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    QMap<QAbstractButton*, TMsgDlgBtn> buttons;
    for (TMsgDlgBtn b : request.Buttons) {
        const QString caption = request.ButtonCaptions.value(b);
        QPushButton* button = b == mbAll ? box.addButton(caption.isEmpty() ? QMessageBox::tr("All") : caption,
                                                         QMessageBox::AcceptRole)
                                         : box.addButton(standardButtonOf(b));
        if (!caption.isEmpty())
            button->setText(caption);
        buttons.insert(button, b);
        if (b == request.DefaultButton)
            box.setDefaultButton(button);
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked || !buttons.contains(clicked))
        return request.IsQuestion() ? mrCancel : mrOk;
    return ModalResultOf(buttons.value(clicked));
}

TScriptedMessageService::TScriptedMessageService()
    : OnUnexpected([](const QString& problem) {
          std::fprintf(stderr, "unexpected message box: %s\n", qPrintable(problem));
          std::abort();
      }) {}

void TScriptedMessageService::Expect(const QString& caption, TModalResult answer) {
    script_.append({caption, answer});
}

void TScriptedMessageService::Reset() {
    script_.clear();
    shown_.clear();
}

TModalResult TScriptedMessageService::Show(const TMessageRequest& request) {
    shown_.append(request);
    if (!request.IsQuestion())
        return request.Buttons.isEmpty() ? mrOk : ModalResultOf(request.Buttons.first());
    if (script_.isEmpty() || script_.first().caption != request.Caption) {
        const QString expected = script_.isEmpty()
                                     ? QStringLiteral("no question")
                                     : QLatin1Char('"') + script_.first().caption + QLatin1Char('"');
        if (OnUnexpected)
            OnUnexpected(QStringLiteral("asked \"%1\" (%2) where the script expects %3")
                             .arg(request.Caption, request.Text, expected));
        return request.Buttons.contains(mbCancel) ? mrCancel : request.Buttons.contains(mbNo) ? mrNo : mrNone;
    }
    return script_.takeFirst().result;
}
