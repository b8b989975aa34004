#pragma once

// lvmaker as an automation server: another program (the controller) tells a running or freshly
// started designer which window to notify, adds picture files as slides of the open show, plays a
// show file, shows the designer's window and asks the designer to offer saving.
//
// On the session bus: the service "Lvmaker.SlideShowOLE", object "/SlideShowOLE", interface
// "Lvmaker.SlideShowOLE", with the methods
//   AddSlide(s FileName), RunShow(s FileName), ShowDesignForm(), CloseServer(),
//   IdentifyController(i Handle)
// and the signals RunShowDone() (a RunShow run has ended) and DesignerClosing() (the main window
// closes). Both signals go out only while the controller handle is not 0.
//
// One call runs at a time, in the order the calls arrived, each to its end before the next one
// starts: a call that arrives while another one waits inside a nested event loop (a show playing,
// a message box asking) waits its turn. Every method answers when its work is done, so RunShow
// answers when the run ends: a controller waits for it with a long timeout or asynchronously (the
// bus's default timeout is 25 s; the run goes on after a caller's timeout all the same). AddSlide
// asks its questions on the designer's screen even while the window is hidden, and answers once
// they are answered. ShowDesignForm answers before the window appears: whatever the window opens
// as it appears (the tip of the day) waits for the user outside any call, and the calls that
// come meanwhile run as they arrive.
//
// File names come from outside the program: a name with control characters, a name that is not
// an absolute path (the designer's current folder means nothing to the caller) and a name longer
// than a path can be are refused with the error org.freedesktop.DBus.Error.InvalidArgs and never
// reach the window. Everything else about a file (missing, a folder, not a picture, unreadable)
// is the window's to judge, with its own messages. Arguments of the wrong type are refused by the
// bus layer with an error reply.
//
// A caller that leaves the bus while its call runs is not waited for: the call runs to its end
// and its answer is dropped. In an automation start (the "-embedding" or "-automation" switch)
// the program quits its event loop when its last caller has left and no call is left to run,
// without the main window's closing steps. One exception keeps a user's work: once the controller
// has shown the window with ShowDesignForm, it hands the designer back with CloseServer (which
// offers saving); a controller that leaves between the two leaves the designer open for the user.
// A start with "-embedding" that never gets a call waits for one.
//
// GUI thread only; the window outlives the server.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>

class QDBusServiceWatcher;

// What the automation server asks of the designer's main window.
class TAutomationTarget {
public:
    virtual ~TAutomationTarget() = default;

    // The interactive add of one picture file, with its checks, questions and messages; the slide
    // goes after the first selected slide, or at the end when none is selected.
    virtual void AddSlideFromFile(const QString& FileName) = 0;
    // Loads the show file into a show of its own (not the open show), plays it full screen from
    // its first slide without looping and returns when the run has ended. False when nothing ran
    // (the file did not load).
    virtual bool RunShowFile(const QString& FileName) = 0;
    // The window becomes visible, normal (not minimised) and enabled.
    virtual void ShowDesignForm() = 0;
    // The save question with Yes and No only; closes nothing.
    virtual void QuerySaveChangesWithoutCancel() = 0;
    // The controller's handle; 0 while no controller has identified itself.
    virtual qint32 ControllerWindow() const = 0;
    virtual void SetControllerWindow(qint32 Handle) = 0;
};

class TSlideShowOLE : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Lvmaker.SlideShowOLE")

public:
    static constexpr const char* ServiceName = "Lvmaker.SlideShowOLE";
    static constexpr const char* ObjectPath = "/SlideShowOLE";
    static constexpr const char* InterfaceName = "Lvmaker.SlideShowOLE";
    // The longest file name accepted, in bytes of the file system's encoding.
    static constexpr int MaxFileNameBytes = 4096;

    enum class TStart {
        Ordinary,   // the designer started by the user: it runs until its window closes
        Automation, // started for a controller: it ends when its last caller has left
    };

    TSlideShowOLE(TAutomationTarget& Target, TStart Start,
                  const QDBusConnection& Bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~TSlideShowOLE() override;

    TSlideShowOLE(const TSlideShowOLE&) = delete;
    TSlideShowOLE& operator=(const TSlideShowOLE&) = delete;

    // Puts the object on the bus and takes the service name. False, with the reason in errorText,
    // when there is no bus or another program holds the name; the designer then runs without
    // serving controllers.
    bool Start(QString* errorText = nullptr);

    // The main window calls this while it closes (after its save question): DesignerClosing goes
    // out when a controller has identified itself, and is on the bus when this returns.
    void NotifyDesignerClosing();

    // Empty when FileName may be handed to the window (the empty name included); otherwise why not.
    static QString FileNameRefusal(const QString& FileName);

public slots:
    // The methods of the bus interface. Called directly (not through the bus) they run in turn
    // all the same, without an answer.
    Q_SCRIPTABLE void AddSlide(const QString& FileName);
    Q_SCRIPTABLE void RunShow(const QString& FileName);
    Q_SCRIPTABLE void ShowDesignForm();
    Q_SCRIPTABLE void CloseServer();
    Q_SCRIPTABLE void IdentifyController(qint32 Handle);

signals:
    Q_SCRIPTABLE void RunShowDone();
    Q_SCRIPTABLE void DesignerClosing();

private:
    enum class TMethod { AddSlide, RunShow, ShowDesignForm, CloseServer, IdentifyController };
    struct TCall {
        TMethod Method = TMethod::AddSlide;
        QString FileName;
        qint32 Handle = 0;
        QDBusMessage Message; // the call as it came; a type of InvalidMessage when called directly
    };

    void Accept(TMethod method, const QString& fileName = QString(), qint32 handle = 0);
    void ScheduleNext();
    void RunNext();
    QDBusMessage Perform(const TCall& call);
    QDBusMessage PerformAddSlide(const TCall& call);
    QDBusMessage PerformRunShow(const TCall& call);
    void Answer(const QDBusMessage& call, const QDBusMessage& reply);
    void NoteCaller(const QString& name);
    void CallerLeft(const QString& name);
    bool CallerPresent(const QString& name);
    void EndWhenDone();

    TAutomationTarget& target_;
    const TStart start_;
    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_; // owned as a child
    std::deque<TCall> calls_;      // waiting their turn, oldest first
    QSet<QString> callers_;        // unique bus names of the callers still on the bus
    QSet<QString> controllers_;    // those of them that identified themselves as controllers
    bool running_ = false;         // a call is being performed (perhaps inside a nested loop)
    bool runScheduled_ = false;
    bool hadController_ = false;   // a caller has identified itself as a controller
    bool designFormShown_ = false; // ShowDesignForm ran and no CloseServer has run since
    bool registered_ = false;
    bool ended_ = false;
};
