#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

// Every message box and question of the system goes through one replaceable service. The
// programs install the QMessageBox service (platform/QtMessageService.h); tests install a scripted service
// that answers from a script, so that an unexpected question fails the test instead of waiting for a click
// that never comes.
//
// The services run on the GUI thread only. MessageDlg and ErrorBox may be called from any
// thread: a worker's box is handed to the GUI thread and the worker waits for the answer, so the
// GUI thread must keep handling events meanwhile (never block it waiting for that worker).

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp
};

enum TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

// The answer a button gives.
TModalResult ModalResultOf(TMsgDlgBtn button);

struct TMessageRequest {
    QString Caption;
    QString Text; // line breaks as the texts have them ("\r" or "\r\n")
    TMsgDlgType Type = mtInformation;
    QList<TMsgDlgBtn> Buttons{mbOK};
    // The button that Enter presses; the first button when it is not among Buttons.
    TMsgDlgBtn DefaultButton = mbOK;
    // Buttons shown with other captions ("Always" on a Cancel button).
    QMap<TMsgDlgBtn, QString> ButtonCaptions;

    // A box with one button is a notice: it tells, it does not ask.
    bool IsQuestion() const { return Buttons.size() > 1; }
};

class TMessageService {
public:
    virtual ~TMessageService() = default;
    // Shows the box and returns the answer; closing a question without a button gives
    // mrCancel.
    virtual TModalResult Show(const TMessageRequest& request) = 0;
};

// The service in use: the one installed last, else one that writes notices to stderr and
// answers questions as if their box were closed.
TMessageService& MessageService();

// Installs service (not owned; null restores the stderr service) and returns the one it
// replaces.
TMessageService* SetMessageService(TMessageService* service);

// Installs a service for the lifetime of the scope.
class TMessageServiceScope {
public:
    explicit TMessageServiceScope(TMessageService& service) : previous_(SetMessageService(&service)) {}
    ~TMessageServiceScope() { SetMessageService(previous_); }
    TMessageServiceScope(const TMessageServiceScope&) = delete;
    TMessageServiceScope& operator=(const TMessageServiceScope&) = delete;

private:
    TMessageService* previous_;
};

// The request for a box with these texts and buttons.
TMessageRequest MessageRequest(const QString& caption, const QString& text, TMsgDlgType type,
                               const QList<TMsgDlgBtn>& buttons = {mbOK}, TMsgDlgBtn defaultButton = mbOK);

// Shorthands over MessageService().
TModalResult MessageDlg(const QString& caption, const QString& text, TMsgDlgType type,
                        const QList<TMsgDlgBtn>& buttons, TMsgDlgBtn defaultButton = mbOK);
void ErrorBox(const QString& caption, const QString& text);

// The tests' service. Notices are recorded and answered with their button. Questions take the
// next scripted answer, whose caption must match; a question that was not scripted (or has
// another caption) is reported through OnUnexpected and answered as if the box were closed.
class TScriptedMessageService : public TMessageService {
public:
    TScriptedMessageService();

    // The answer to the next question, which must carry this caption.
    void Expect(const QString& caption, TModalResult answer);

    TModalResult Show(const TMessageRequest& request) override;

    // Every box shown, notices and questions, in order.
    const QList<TMessageRequest>& Shown() const { return shown_; }
    int PendingAnswers() const { return static_cast<int>(script_.size()); }
    void Reset();

    // Called with a description of the unexpected question. The default prints it and aborts
    // the process, which fails the test at once.
    std::function<void(const QString& problem)> OnUnexpected;

private:
    struct Answer {
        QString caption;
        TModalResult result;
    };
    QList<Answer> script_;
    QList<TMessageRequest> shown_;
};
