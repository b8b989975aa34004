/*
 * Turns help requests into HTML pages in the "help" folder and opens them through a page opener.
 * The constructor records the newest instance in a file-level pointer and installs it as an
 * application-wide event filter. F1 presses and ApplicationHelpContext both reach ApplicationHelp,
 * which maps each command onto HtmlHelp. HtmlHelp picks the page file, opens it, and reports an
 * opener failure in a message box.
 */
#include "designer/UseHTMLHelp.h"

#include "base/MessageService.h"
#include "base/ProgramTitle.h"
#include "platform/App_Common.h"
#include "platform/Help.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QWidget>

namespace {

// The most recently constructed handler. Only that same instance's destructor clears it.
TUseHTMLHelp* gHandler = nullptr;

// Returns an empty string when index.html is missing, which HtmlHelp treats as nothing to open.
QString indexPage(const QString& programFolder) {
    const QString page = QDir(programFolder).filePath(QStringLiteral("help/index.html"));
    return QFileInfo(page).isFile() ? page : QString();
}

} // namespace

// An empty programFolder falls back to AppFolder(), and an empty opener falls back to
// OpenHelpPage.
TUseHTMLHelp::TUseHTMLHelp(QString programFolder, TPageOpener opener)
    : programFolder_(programFolder.isEmpty() ? AppFolder() : std::move(programFolder)),
      opener_(opener ? std::move(opener) : TPageOpener(OpenHelpPage)) {
    gHandler = this;
    // Without an application object no filter is installed, so F1 is not caught.
    if (qApp)
        qApp->installEventFilter(this);
}

TUseHTMLHelp::~TUseHTMLHelp() {
    if (gHandler == this)
        gHandler = nullptr;
}

TUseHTMLHelp* TUseHTMLHelp::Handler() {
    return gHandler;
}

// Every command ends in HtmlHelp and the result is always true, whether or not a page opened.
// Commands not listed, HELP_FINDER among them, show the index page.
bool TUseHTMLHelp::ApplicationHelp(quint16 Command, const QVariant& Data, bool& CallHelp) {
    CallHelp = false;
    switch (Command) {
    case HELP_CONTEXT:
    case HELP_CONTEXTPOPUP:
        HtmlHelp(HH_HELP_CONTEXT, Data);
        break;
    case HELP_QUIT:
        HtmlHelp(HH_CLOSE_ALL, 0);
        break;
    case HELP_KEY:
        HtmlHelp(HH_DISPLAY_INDEX, Data);
        break;
    default:
        HtmlHelp(HH_DISPLAY_TOPIC, 0);
        break;
    }
    return true;
}

bool TUseHTMLHelp::HtmlHelp(THtmlHelpCommand Command, const QVariant& Data) {
    QString page;
    switch (Command) {
    case HH_HELP_CONTEXT: {
        bool isNumber = false;
        const int context = Data.toInt(&isNumber);
        // Data that is not a number, or is zero or negative, leaves page empty, so nothing opens.
        if (isNumber && context > 0)
            page = HelpPagePath(programFolder_, context);
        break;
    }
    case HH_DISPLAY_INDEX:
    case HH_DISPLAY_TOPIC:
        page = indexPage(programFolder_);
        break;
    case HH_CLOSE_ALL:
        return false; // the browser's pages are the user's to close
    }
    if (page.isEmpty())
        return false;
    if (opener_(page))
        return true;
    // Without a browser that starts, the page's file is named so that it can be opened by hand.
    MessageDlg(kProgramTitle, BrowserFailureText(page), mtError, {mbOK});
    return false;
}

QString TUseHTMLHelp::BrowserFailureText(const QString& page) {
    return QStringLiteral("Your web browser could not be started to show the help. You can open the help "
                          "page in your browser yourself:\r\r") +
           page;
}

bool TUseHTMLHelp::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees every object's events, so only key presses aimed at widgets go further.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
        return false;
    const QWidget* focus = QApplication::focusWidget();
    // The focused widget wins over the one the event was sent to. A context of 0 becomes
    // HELP_FINDER and so the index page.
    const int context = HelpContextOf(focus ? focus : static_cast<QWidget*>(watched));
    bool callHelp = false;
    ApplicationHelp(context > 0 ? HELP_CONTEXT : HELP_FINDER, context, callHelp);
    // Returning true consumes F1, so the widget itself never receives it.
    return true;
}

int HelpContextOf(const QWidget* widget) {
    // A control without the property inside a page whose "HelpContext" is 5 gets 5.
    for (; widget; widget = widget->parentWidget()) {
        const int context = widget->property("HelpContext").toInt();
        if (context > 0)
            return context;
    }
    return 0;
}

bool ApplicationHelpContext(int context) {
    TUseHTMLHelp* handler = TUseHTMLHelp::Handler();
    if (!handler)
        return false;
    bool callHelp = false;
    // With a handler present the result is always true, because ApplicationHelp always returns
    // true.
    return handler->ApplicationHelp(HELP_CONTEXT, context, callHelp);
}
