/*
 * Shared helpers for geometry, file names and where a show may be stored or copied. The folder
 * checks resolve the folder and the home, desktop and user folders before comparing them, and
 * share systemPlaceOf for the root and system trees. Refusals and copy failures are reported in
 * error boxes here, so callers only test the boolean result.
 */
#include "model/LMVL_Common.h"

#include "base/AsmTrunc.h"
#include "base/MessageService.h"
#include "platform/App_Common.h"
#include "platform/WriteGate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

QRect FitToAspect(QSize designSize, const QRect& bounds) {
    const int w = bounds.width();
    const int h = bounds.height();
    if (designSize.width() <= 0 || designSize.height() <= 0)
        designSize = QSize(w, h);
    // Only empty bounds reach here: the rectangle keeps the bounds' corner, with negative sides
    // clamped to zero.
    if (w <= 0 || h <= 0 || designSize.width() <= 0 || designSize.height() <= 0)
        return QRect(bounds.left(), bounds.top(), std::max(w, 0), std::max(h, 0));

    const float ratio = static_cast<float>(designSize.height()) / static_cast<float>(designSize.width());
    int fittedWidth = w;
    // The width is tried first and the height used instead when the fitted height is too tall.
    // Example: design 1024 x 768 in bounds 800 x 800 gives ratio 0.75 and height 600, so left 0
    // and top 100, a rectangle from (0, 100) to (799, 699).
    int fittedHeight = roundHalfEven32(static_cast<double>(w) * static_cast<double>(ratio));
    if (h < fittedHeight) {
        fittedHeight = h;
        fittedWidth = roundHalfEven32(static_cast<double>(h) / static_cast<double>(ratio));
    }
    const int left = bounds.left() + (w - fittedWidth) / 2;
    const int top = bounds.top() + (h - fittedHeight) / 2;
    // QRect's two-corner form includes both corners, hence the minus one on the far corner.
    return QRect(QPoint(left, top), QPoint(left + fittedWidth - 1, top + fittedHeight - 1));
}

QString ShortenFileName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    // A dot counts as the extension only after the last separator of either kind: "a.b/c" has
    // none, and "archive.tar.gz" keeps ".gz" and cuts "archive.tar".
    const bool hasExtension = dot > slash;
    const QString base = hasExtension ? name.left(dot) : name;
    const QString ext = hasExtension ? name.mid(dot) : QString();
    return base.left(26) + ext;
}

QSize ScreenSize() {
    // The primary screen is asked for only in a GUI application; a core-only application, or one
    // with no screen, gets the fixed size.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return screen->size();
    return QSize(1024, 768);
}

bool SafeCopyFile(const QString& source, QString& target, bool overwrite) {
    // A copy onto the same file returns at once, before any numbering or writing.
    if (SameFile(source, target))
        return true;
    if (!overwrite) {
        const QString wanted = target;
        // A dangling link counts as taken too, as exists() follows links; each try numbers the
        // originally wanted name, not the previous attempt.
        for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
            target = NumberedFileName(wanted, n);
    }
    QString error;
    if (copyFileReplacing(source, target, &error))
        return true;
    ErrorBox(QStringLiteral("Error"), QStringLiteral("Failed to copy file: ") + source +
                                          QStringLiteral(" to ") + target + QLatin1Char('\r') + error);
    return false;
}

namespace {

// The folders of the system's own trees. Nothing of a show belongs in them or below them.
const char* const kSystemTrees[] = {"/bin",    "/boot", "/dev", "/etc",  "/lib", "/lib32", "/lib64",
                                    "/libx32", "/proc", "/run", "/sbin", "/sys", "/usr",   "/var"};

void refuse(const QString& text) {
    ErrorBox(QStringLiteral("Prohibited Directory"), text);
}

QString cannotStoreIn(const QString& name) {
    return QStringLiteral("Sorry, you cannot store your show in the ") + name +
           QStringLiteral(" directory.") + QLatin1Char('\r') + QStringLiteral("Please try again.");
}

// The user's own folders that hold other things than shows; an emptied target folder would take
// their contents with it.
const QStandardPaths::StandardLocation kUserFolders[] = {
    QStandardPaths::DocumentsLocation, QStandardPaths::PicturesLocation, QStandardPaths::MusicLocation,
    QStandardPaths::MoviesLocation, QStandardPaths::DownloadLocation};

// Where folder (resolved) lies among the system's own trees: one of them or the root itself, or
// somewhere below one of them. A home folder inside a system tree (root's /root is not in the
// list, but /var/lib/... homes exist) stays the user's own.
struct TSystemPlace {
    bool SystemFolder = false;
    bool BelowSystem = false;
};

// Every tree is tested, not only the first match, so the two flags are set independently. The home
// check runs last and clears only BelowSystem, so a home that is itself one of the trees still
// counts as a system folder.
TSystemPlace systemPlaceOf(const QString& folder, const QString& home) {
    TSystemPlace place;
    place.SystemFolder = folder == QLatin1String("/");
    for (const char* tree : kSystemTrees) {
        const QString t = QString::fromLatin1(tree);
        place.SystemFolder = place.SystemFolder || folder == t;
        place.BelowSystem = place.BelowSystem || IsPathWithin(folder, t);
    }
    if (!home.isEmpty() && (folder == home || IsPathWithin(folder, home)))
        place.BelowSystem = false;
    return place;
}

QString resolvedHome() {
    const QString home = QDir::homePath();
    return home.isEmpty() ? QString() : ResolvedPath(home);
}

} // namespace

bool IsSystemFolder(const QString& folder) {
    const TSystemPlace place =
        systemPlaceOf(ResolvedPath(folder.isEmpty() ? QStringLiteral(".") : folder), resolvedHome());
    return place.SystemFolder || place.BelowSystem;
}

bool IsProhibitedFolder(const QString& path) {
    // Only the folder part of path is checked; with no folder part the current folder is used.
    const QString folder =
        ResolvedPath(ExtractFilePath(path).isEmpty() ? QStringLiteral(".") : ExtractFilePath(path));
    const auto located = [](const QString& f) { return f.isEmpty() ? QString() : ResolvedPath(f); };
    const QString desktop = located(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    const QString home = resolvedHome();

    bool prohibited = true;
    const TSystemPlace place = systemPlaceOf(folder, home);
    const bool systemFolder = place.SystemFolder;
    const bool belowSystem = place.BelowSystem;
    QString userFolder;
    // A user folder that is the home folder itself is left to the Home message; the name shown is
    // the last component of the location as the system gives it.
    for (const auto location : kUserFolders) {
        const QString f = QStandardPaths::writableLocation(location);
        if (!f.isEmpty() && located(f) == folder && folder != home)
            userFolder = QFileInfo(f).fileName();
    }

    // Only the first matching case gives a box. A folder below a system tree is allowed when it
    // lies within a known desktop.
    if (systemFolder)
        refuse(cannotStoreIn(QStringLiteral("System")));
    else if (folder == home)
        refuse(cannotStoreIn(QStringLiteral("Home")));
    else if (!desktop.isEmpty() && folder == desktop)
        refuse(cannotStoreIn(QStringLiteral("Desktop")));
    else if (!userFolder.isEmpty())
        refuse(cannotStoreIn(userFolder));
    else if (belowSystem && (desktop.isEmpty() || !IsPathWithin(folder, desktop)))
        refuse(QStringLiteral("Sorry, you cannot store your show in a subdirectory of your Windows "
                              "directory. Please try again."));
    else
        prohibited = false;

    // Checked apart from the chain above, so it prohibits even a folder the chain allowed, and a
    // folder that already failed gets a second box.
    if (SameFolder(folder, AppFolder())) {
        refuse(QStringLiteral(
            "Sorry, you cannot store your show in the application directory. Please try again."));
        prohibited = true;
    }
    return prohibited;
}

bool RefuseCDTarget(const QString& path, const TVolumeInfoSource& volumes) {
    if (!volumes.VolumeOf(path).OpticalDisc)
        return false;
    ErrorBox(QStringLiteral("Sorry"),
             QStringLiteral("Lumenvale cannot save to a CD. Save to another drive instead "
                            "and use your CD software to copy to a CD."));
    return true;
}

bool WriteAutorunInf(const QString& folder, const QString& openCommand, const QString& iconFile,
                     TWriteGate* gate) {
    const auto hasBreak = [](const QString& s) {
        return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
    };
    if (hasBreak(openCommand) || hasBreak(iconFile))
        return false;
    // The text is stored as UTF-8 whether or not a gate is used.
    const QString text = QStringLiteral("[autorun]\r\nOPEN=") + openCommand + QStringLiteral("\r\nICON=") +
                         iconFile + QStringLiteral("\r\n");
    const QString file = JoinFolderAndName(folder, QStringLiteral("autorun.inf"));
    // With a gate, the staging error text is dropped and only the result is returned.
    if (!gate)
        return saveFileReplacing(file, text.toUtf8());
    QString error;
    return gate->StageBytes(file, text.toUtf8(), error);
}

void FillBrushStyles(TListItems& list) {
    // The list is replaced, not appended to; each item pairs the label with its TBrushStyle value.
    list = {{QStringLiteral("Clear"), bsClear},
            {QStringLiteral("Horizontal"), bsHorizontal},
            {QStringLiteral("Vertical"), bsVertical},
            {QStringLiteral("Fwd Diagonal"), bsFDiagonal},
            {QStringLiteral("Bwd Diagonal"), bsBDiagonal},
            {QStringLiteral("Cross"), bsCross},
            {QStringLiteral("Diagonal Cross"), bsDiagCross}};
}
