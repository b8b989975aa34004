#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class QWidget;

// The help requests forms make (the class library's WinHelp commands).
enum THelpCommand : quint16 {
    HELP_CONTEXT = 0x0001,
    HELP_QUIT = 0x0002,
    HELP_CONTEXTPOPUP = 0x0008,
    HELP_FINDER = 0x000B,
    HELP_KEY = 0x0101,
};

// What the help viewer is asked to do.
enum THtmlHelpCommand : quint16 {
    HH_DISPLAY_TOPIC = 0x0000,
    HH_DISPLAY_INDEX = 0x0002,
    HH_HELP_CONTEXT = 0x000F,
    HH_CLOSE_ALL = 0x0012,
};

// The application's help handler: turns help requests into pages of the program's help, one HTML
// page per help context in the "help" folder beside the program (help/<context>.html, the
// contents and index in help/index.html), opened in the desktop's browser. While it exists, F1
// anywhere in the application asks for the help context of the focused control (its own, else
// its nearest parent's).
class TUseHTMLHelp : public QObject {
    Q_OBJECT
public:
    using TPageOpener = std::function<bool(const QString& page)>;

    // programFolder holds "help"; opener shows a page (the desktop's browser when empty).
    explicit TUseHTMLHelp(QString programFolder = QString(), TPageOpener opener = {});
    ~TUseHTMLHelp() override;

    // The installed handler, or null.
    static TUseHTMLHelp* Handler();

    // Handles a help request: CallHelp := false, result true. A context without a page opens
    // nothing; a page that the browser cannot be started for is named in a box.
    bool ApplicationHelp(quint16 Command, const QVariant& Data, bool& CallHelp);

    // The help viewer's side; true when a page was shown.
    bool HtmlHelp(THtmlHelpCommand Command, const QVariant& Data);

    // The box's text when no browser could be started for page.
    static QString BrowserFailureText(const QString& page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString programFolder_;
    TPageOpener opener_;
};

// The help context of a control: its "HelpContext" property, else its nearest parent's; 0 when
// none has one.
int HelpContextOf(const QWidget* widget);

// Asks the application's help handler for a help context; false when there is no handler.
bool ApplicationHelpContext(int context);
