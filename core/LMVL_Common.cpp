/*
 * Gathers helpers for fitting a design's aspect ratio into a rectangle, splitting and numbering
 * file paths, copying and clearing files and folders, and refusing folders a show must not be
 * saved in. Folder comparisons use two forms of a path: absolute and cleaned, or canonical with
 * links followed. TProtectedPaths stores both forms, so a kept path is recognised whichever way it
 * is named. Copies go through a QSaveFile that is committed only when no error occurred. Refusals
 * show an error box and return a flag to the caller.
 */
#include "core/LMVL_Common.h"

#include "core/App_Common.h"
#include "core/AsmTrunc.h"
#include "core/MessageService.h"
#include "core/WildMatch.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>

#include <sys/stat.h>

QRect FitToAspect(QSize designSize, const QRect& bounds) {
    const int w = bounds.width();
    const int h = bounds.height();
    // An empty design size falls back to the bounds' own size, so the result then fills the
    // bounds.
    if (designSize.width() <= 0 || designSize.height() <= 0)
        designSize = QSize(w, h);
    // Bounds with no area return a rectangle at their corner with negative sizes clamped to 0.
    if (w <= 0 || h <= 0 || designSize.width() <= 0 || designSize.height() <= 0)
        return QRect(bounds.left(), bounds.top(), std::max(w, 0), std::max(h, 0));

    // Example with an 800x600 design in 1920x1080 bounds: the ratio is 0.75 and full width needs
    // height 1440. That is too tall, so height 1080 and width 1440 are used, centred at left 240,
    // giving (240,0)-(1679,1079).
    const float ratio = static_cast<float>(designSize.height()) / static_cast<float>(designSize.width());
    int fittedWidth = w;
    int fittedHeight = roundHalfEven32(static_cast<double>(w) * static_cast<double>(ratio));
    if (h < fittedHeight) {
        fittedHeight = h;
        fittedWidth = roundHalfEven32(static_cast<double>(h) / static_cast<double>(ratio));
    }
    const int left = bounds.left() + (w - fittedWidth) / 2;
    const int top = bounds.top() + (h - fittedHeight) / 2;
    // Built from corner points, so the right and bottom edges are inclusive.
    return QRect(QPoint(left, top), QPoint(left + fittedWidth - 1, top + fittedHeight - 1));
}

QString ShortenFileName(const QString& name) {
    // A dot counts as an extension only after the last slash or backslash, so "my.dir/file" keeps
    // no extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const bool hasExtension = dot > slash;
    const QString base = hasExtension ? name.left(dot) : name;
    const QString ext = hasExtension ? name.mid(dot) : QString();
    // The cut counts from the start of the whole string, folder part included. For example,
    // "holiday_pictures_from_the_beach.jpg" becomes "holiday_pictures_from_the_.jpg".
    return base.left(26) + ext;
}

QSize ScreenSize() {
    // The screen is queried only when a GUI application exists. Console tools and a missing screen
    // get 1024x768.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return screen->size();
    return QSize(1024, 768);
}

QString ExtractFilePath(const QString& path) {
    // Only '/' separates folders here. The result keeps its trailing slash, and a name without a
    // slash gives an empty path.
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ExtractFileName(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString JoinFolderAndName(const QString& folder, const QString& name) {
    // Avoids a doubled slash, and an empty folder yields the bare name.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString NumberedFileName(const QString& path, int n) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Example: "shows/a.lvs" with 2 gives "shows/a(2).lvs". A dot before the last slash is
    // ignored, so "my.dir/file" with 1 gives "my.dir/file(1)".
    if (dot <= slash)
        dot = path.size();
    return path.left(dot) + QLatin1Char('(') + QString::number(n) + QLatin1Char(')') + path.mid(dot);
}

namespace {

// The path with "." and ".." resolved and symbolic links followed where it exists.
QString resolvedPath(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so such a path is compared in its
    // cleaned absolute form.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The path made absolute and clean, without following a link in its last component.
QString absolutePath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool isRealFolder(const QFileInfo& info) {
    // A link to a folder is not treated as a folder here, so clearing and searching never recurse
    // through it.
    return info.isDir() && !info.isSymLink();
}

// Entries of a folder whose names do not begin with "."; symbolic links are reported as what
// they are, never followed.
QFileInfoList visibleEntries(const QString& folder) {
    const QDir dir(folder);
    QFileInfoList out;
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        if (!info.fileName().startsWith(QLatin1Char('.')))
            out << info;
    return out;
}

// What clearing a read-only attribute means here: the owner may write the file again.
void makeWritable(const QFileInfo& info) {
    // Links are skipped, so the permissions of whatever a link points to stay unchanged.
    if (info.isSymLink() || !info.exists())
        return;
    const QFile::Permissions p = QFile::permissions(info.absoluteFilePath());
    if (!(p & QFile::WriteOwner))
        QFile::setPermissions(info.absoluteFilePath(), p | QFile::WriteOwner);
}

bool isWithin(const QString& inner, const QString& folder) {
    // A slash is appended before the prefix test, so "/data/show2" is not within "/data/show".
    return inner.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

} // namespace

bool SameFolder(const QString& a, const QString& b) {
    return !a.isEmpty() && !b.isEmpty() && resolvedPath(a) == resolvedPath(b);
}

bool IsInFolder(const QString& path, const QString& folder) {
    if (path.isEmpty() || folder.isEmpty())
        return false;
    // Checking both forms catches a path that lies in the folder only through a link, on either
    // side.
    return isWithin(absolutePath(path), absolutePath(folder)) ||
           isWithin(resolvedPath(path), resolvedPath(folder));
}

void TProtectedPaths::Add(const QString& path) {
    if (path.isEmpty())
        return;
    // Both forms are kept, so Protects matches the path whether it is later asked through a link
    // or directly.
    paths_.insert(absolutePath(path));
    paths_.insert(resolvedPath(path));
}

bool TProtectedPaths::Protects(const QString& path) const {
    if (paths_.isEmpty())
        return false;
    const QFileInfo info(path);
    const QString absolute = absolutePath(path);
    if (paths_.contains(absolute))
        return true;
    // A link is matched only by its own name, and its target's protection does not stop the link's
    // removal.
    if (info.isSymLink())
        return false; // removing a link never touches what it points to
    const QString resolved = resolvedPath(path);
    if (paths_.contains(resolved))
        return true;
    if (!isRealFolder(info))
        return false;
    // A real folder that contains any kept path counts as protected. For example, keeping
    // "/home/u/show/a.jpg" protects "/home/u/show", so ClearFolder leaves that folder in place.
    for (const QString& kept : paths_)
        if (isWithin(kept, absolute) || isWithin(kept, resolved))
            return true;
    return false;
}

namespace {

bool sameFile(const QString& a, const QString& b) {
    struct stat sa {
    }, sb{};
    // Besides equal resolved paths, the same device and inode also counts, which catches hard
    // links. A stat that fails on either path gives false.
    return resolvedPath(a) == resolvedPath(b) || (::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
                                                  ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
                                                  sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino);
}

} // namespace

bool copyFileReplacing(const QString& source, const QString& target, QString* errorText) {
    // Copying a file onto itself is skipped and reported as done.
    if (sameFile(source, target))
        return true;
    QString error;
    QFile in(source);
    QSaveFile out(target);
    // A pipe or a device as the source would block the copy or never end it.
    const QString sourceRefusal = replaceRefusal(source);
    if (!sourceRefusal.isEmpty())
        error = source + QStringLiteral(": ") + sourceRefusal;
    else if (!in.open(QIODevice::ReadOnly))
        error = in.errorString();
    else if (openSaveFile(out, &error)) {
        QByteArray buffer;
        // Reads in 1 MiB chunks and stops at the first read or write error. The save file is
        // committed only when no error occurred.
        while (error.isEmpty() && !in.atEnd()) {
            buffer = in.read(1 << 20);
            if (buffer.isEmpty() && in.error() != QFile::NoError)
                error = in.errorString();
            else
                writeAll(out, buffer.constData(), buffer.size(), &error);
        }
        if (error.isEmpty())
            commitSaveFile(out, &error);
    }
    if (error.isEmpty())
        return true;
    // Any error discards the partly written target and hands the error text to the caller when it
    // asked for it.
    out.cancelWriting();
    if (errorText)
        *errorText = error;
    return false;
}

bool SafeCopyFile(const QString& source, QString& target, bool overwrite) {
    if (sameFile(source, target))
        return true;
    if (!overwrite) {
        const QString wanted = target;
        // target is updated in place to the first free numbered name. For example, with "a.jpg"
        // and "a(1).jpg" taken, the copy goes to "a(2).jpg". A dangling link also counts as taken.
        for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
            target = NumberedFileName(wanted, n);
    }
    QString error;
    if (copyFileReplacing(source, target, &error))
        return true;
    // On failure the error box names both paths, joined to the reason with '\r'.
    ErrorBox(QStringLiteral("Error"), QStringLiteral("Failed to copy file: ") + source +
                                          QStringLiteral(" to ") + target + QLatin1Char('\r') + error);
    return false;
}

QStringList RecycleFiles(const QStringList& paths) {
    // Returns the paths that could not be moved to the trash.
    QStringList kept;
    for (const QString& path : paths)
        if (!QFile::moveToTrash(path))
            kept << path;
    return kept;
}

// Returns every path that could not be removed, from this folder and any folder cleared below it.
// Entries whose names begin with a dot are never touched.
QStringList ClearFolder(const QString& folder, bool deleteNow, bool recursive, const TProtectedPaths& keep) {
    QStringList failed;
    QFileInfoList listed;
    for (const QFileInfo& entry : visibleEntries(folder)) {
        const QString path = entry.absoluteFilePath();
        const bool protectedEntry = keep.Protects(path);
        if (isRealFolder(entry)) {
            // A folder is cleared first (even one that holds protected files, around them),
            // then listed itself unless it holds something protected.
            if (recursive)
                failed << ClearFolder(path, deleteNow, true, keep);
            if (!protectedEntry)
                listed << entry;
        } else if (!protectedEntry) {
            makeWritable(entry);
            listed << entry;
        }
    }
    if (!deleteNow) {
        QStringList paths;
        for (const QFileInfo& entry : listed)
            paths << entry.absoluteFilePath();
        return failed << RecycleFiles(paths);
    }
    // Subfolders are listed after their own recursive clearing has emptied them. A folder still
    // holding entries, including dot-named ones, fails rmdir and is reported.
    for (const QFileInfo& entry : listed) {
        const QString path = entry.absoluteFilePath();
        const bool gone = isRealFolder(entry) ? QDir().rmdir(path) : QFile::remove(path);
        if (!gone)
            failed << path;
    }
    return failed;
}

namespace {

bool matchesMask(const QString& name, const QString& pattern) {
    // "*.*" and "*" match every name, including names without a dot. Other patterns go through
    // TWildMatch.
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
        return true;
    TWildMatch match;
    return match.Matches(name, pattern);
}

} // namespace

void FindAndDeleteFiles(const QString& mask, QStringList* list, bool recursive, bool listFolders, bool del) {
    // The mask splits at its last '/' into a folder, keeping its slash, and a name pattern. Listed
    // entries take that same folder prefix.
    const QString folder = ExtractFilePath(mask);
    const QString pattern = ExtractFileName(mask);
    const QFileInfoList entries = visibleEntries(folder.isEmpty() ? QStringLiteral(".") : folder);
    for (const QFileInfo& entry : entries) {
        if (isRealFolder(entry) || !matchesMask(entry.fileName(), pattern))
            continue;
        if (list)
            list->append(folder + entry.fileName());
        if (del) {
            makeWritable(entry);
            QFile::remove(entry.absoluteFilePath());
        }
    }
    // Folders are handled after files and are searched with the same pattern. With del, each level
    // tries to remove its own folder once its files are gone, so emptied folders disappear
    // bottom-up.
    if (listFolders || recursive) {
        for (const QFileInfo& entry : entries) {
            if (!isRealFolder(entry))
                continue;
            if (listFolders && list)
                list->append(folder + entry.fileName());
            if (recursive)
                FindAndDeleteFiles(folder + entry.fileName() + QLatin1Char('/') + pattern, list, recursive,
                                   listFolders, del);
        }
    }
    if (del && !folder.isEmpty())
        QDir().rmdir(folder);
}

bool IsFolderEmpty(const QString& path) {
    // Looks at the path's folder part. A folder holding only dot-named entries counts as empty.
    const QString folder = ExtractFilePath(path);
    return visibleEntries(folder.isEmpty() ? QStringLiteral(".") : folder).isEmpty();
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

} // namespace

bool IsProhibitedFolder(const QString& path) {
    // The folder of the path, resolved through links, is what gets judged. A path ending in '/'
    // judges that folder itself.
    const QString folder =
        resolvedPath(ExtractFilePath(path).isEmpty() ? QStringLiteral(".") : ExtractFilePath(path));
    const auto located = [](const QString& f) { return f.isEmpty() ? QString() : resolvedPath(f); };
    const QString desktop = located(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    const QString home = located(QDir::homePath());

    bool prohibited = true;
    bool systemFolder = folder == QLatin1String("/");
    bool belowSystem = false;
    for (const char* tree : kSystemTrees) {
        const QString t = QString::fromLatin1(tree);
        systemFolder = systemFolder || folder == t;
        belowSystem = belowSystem || isWithin(folder, t);
    }
    // A home folder inside a system tree (root's /root is not in the list, but /var/lib/... homes
    // exist) stays the user's own.
    if (!home.isEmpty() && (folder == home || isWithin(folder, home)))
        belowSystem = false;
    QString userFolder;
    for (const auto location : kUserFolders) {
        const QString f = QStandardPaths::writableLocation(location);
        // A user location that resolves to home itself is left to the home check.
        if (!f.isEmpty() && located(f) == folder && folder != home)
            userFolder = QFileInfo(f).fileName();
    }

    // The first matching case decides the message. A folder below a system tree is still allowed
    // when it lies within the desktop.
    if (systemFolder)
        refuse(cannotStoreIn(QStringLiteral("System")));
    else if (folder == home)
        refuse(cannotStoreIn(QStringLiteral("Home")));
    else if (!desktop.isEmpty() && folder == desktop)
        refuse(cannotStoreIn(QStringLiteral("Desktop")));
    else if (!userFolder.isEmpty())
        refuse(cannotStoreIn(userFolder));
    else if (belowSystem && (desktop.isEmpty() || !isWithin(folder, desktop)))
        refuse(QStringLiteral("Sorry, you cannot store your show in a subdirectory of your Windows "
                              "directory. Please try again."));
    else
        prohibited = false;

    // The application folder is refused on top of the cases above.
    if (SameFolder(folder, AppFolder())) {
        refuse(QStringLiteral(
            "Sorry, you cannot store your show in the application directory. Please try again."));
        prohibited = true;
    }
    return prohibited;
}

bool RefuseCDTarget(const QString& path, const TVolumeInfoSource& volumes) {
    // Only a volume reported as an optical disc is refused, and that refusal comes with an error
    // box.
    if (!volumes.VolumeOf(path).OpticalDisc)
        return false;
    ErrorBox(QStringLiteral("Sorry"),
             QStringLiteral("Lumenvale cannot save to a CD. Save to another drive instead "
                            "and use your CD software to copy to a CD."));
    return true;
}

bool WriteAutorunInf(const QString& folder, const QString& openCommand, const QString& iconFile) {
    const auto hasBreak = [](const QString& s) {
        return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
    };
    // A line break in either value would start an extra line in the file, so such values are
    // refused without writing.
    if (hasBreak(openCommand) || hasBreak(iconFile))
        return false;
    const QString text = QStringLiteral("[autorun]\r\nOPEN=") + openCommand + QStringLiteral("\r\nICON=") +
                         iconFile + QStringLiteral("\r\n");
    return saveFileReplacing(JoinFolderAndName(folder, QStringLiteral("autorun.inf")), text.toUtf8());
}

void FillBrushStyles(TListItems& list) {
    // Replaces the list's contents with the display names paired with their brush styles, in this
    // order.
    list = {{QStringLiteral("Clear"), bsClear},
            {QStringLiteral("Horizontal"), bsHorizontal},
            {QStringLiteral("Vertical"), bsVertical},
            {QStringLiteral("Fwd Diagonal"), bsFDiagonal},
            {QStringLiteral("Bwd Diagonal"), bsBDiagonal},
            {QStringLiteral("Cross"), bsCross},
            {QStringLiteral("Diagonal Cross"), bsDiagCross}};
}
