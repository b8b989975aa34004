#include "base/MessageService.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

TMessageService* installed = nullptr;

// The service of a program that installed none: a notice becomes a line on stderr, a question
// is answered as if its box were closed. The programs install the QMessageBox service at start.
// A box's line breaks are carriage returns; on a terminal or in a log one would hide the text
// before it, or join a file name to the reason after it: each becomes a new line.
class TStderrMessageService : public TMessageService {
public:
    TModalResult Show(const TMessageRequest& request) override {
        QString text = request.Text;
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        std::fprintf(stderr, "%s: %s\n", qPrintable(request.Caption), qPrintable(text));
        if (request.IsQuestion())
            return mrCancel;
        return request.Buttons.isEmpty() ? mrOk : ModalResultOf(request.Buttons.first());
    }
};

TStderrMessageService& fallbackService() {
    static TStderrMessageService service;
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
    return installed ? *installed : fallbackService();
}

TMessageService* SetMessageService(TMessageService* service) {
    TMessageService* previous = installed;
    installed = service;
    return previous;
}

TMessageRequest MessageRequest(const QString& caption, const QString& text, TMsgDlgType type,
                               const QList<TMsgDlgBtn>& buttons, TMsgDlgBtn defaultButton) {
    TMessageRequest request;
    request.Caption = caption;
    request.Text = text;
    request.Type = type;
    request.Buttons = buttons;
    request.DefaultButton = defaultButton;
    return request;
}

TModalResult MessageDlg(const QString& caption, const QString& text, TMsgDlgType type,
                        const QList<TMsgDlgBtn>& buttons, TMsgDlgBtn defaultButton) {
    const TMessageRequest request = MessageRequest(caption, text, type, buttons, defaultButton);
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
