/*
 * Checks the platform helpers against the live system. It covers the per-user private temporary
 * folder and how TMPDIR is resolved, the one-component name check, and the documents and program
 * folders. It also covers volume facts read through a replaceable source, system texts, and
 * handing targets to the desktop through URL handlers. The temp-folder tests all work on the same
 * per-user folder within one process, so a later test must clear what an earlier call made. Volume
 * cases go through a fake source whose facts are overwritten before each call to GetVolInfo.
 */
#include "platform/App_Common.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

namespace {

TEST(GetTempFolder, APrivateFolderOfTheUser) {
    const QString folder = GetTempFolder();
    // The folder is the temp root plus a fixed prefix, the numeric user id and a trailing slash,
    // so each user gets a folder of their own.
    ASSERT_EQ(folder, QDir::tempPath() + QStringLiteral("/lumenvale-") + QString::number(::getuid()) +
                          QStringLiteral("/"));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Only the permission bits are compared; 0700 lets the owner alone read, write and enter the
    // folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A folder left open to others is closed again.
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // After the mode is loosened to 0755, a second call must return the same path and narrow the
    // mode back to 0700.
    EXPECT_EQ(GetTempFolder(), folder);
    ::lstat(QFile::encodeName(folder).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(GetTempFolder, RefusesAPlantedLinkOrFile) {
    const QString folder = QDir::tempPath() + QStringLiteral("/lumenvale-") + QString::number(::getuid());
    const QString elsewhere = QDir::tempPath() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    QDir(folder).removeRecursively(); // made by an earlier test of this process (a private temp folder)
    // A symbolic link at the folder's path must give an empty result instead of being followed; a
    // plain file at that path is then refused the same way.
    ASSERT_TRUE(QFile::link(elsewhere, folder));
    EXPECT_EQ(GetTempFolder(), QString());
    QFile::remove(folder);
    lvtest::writeFile(folder);
    EXPECT_EQ(GetTempFolder(), QString());
    QFile::remove(folder);
    // With the path free again, the folder is made afresh and a non-empty path comes back.
    EXPECT_FALSE(GetTempFolder().isEmpty());
}

// TMPDIR as the C library takes it: a folder it names, else /tmp; never the root folder, where
// a missing folder's empty path would otherwise put the private folder.
TEST(GetTempFolder, ATmpdirThatNamesNoFolderFallsBackToTmp) {
    // The caller's TMPDIR is kept and put back after the loop, so later tests see the environment
    // they started with.
    const QByteArray saved = qgetenv("TMPDIR");
    const QString own = QDir::tempPath();
    const QString file = lvtest::writeFile(own + QStringLiteral("/plain-file"));
    const QString linked = own + QStringLiteral("/linked-temp");
    QDir().mkpath(own + QStringLiteral("/real-temp"));
    ASSERT_TRUE(QFile::link(own + QStringLiteral("/real-temp"), linked));
    struct TCase {
        const char* what;
        std::optional<QString> value; // nothing: unset
        QString expected;
    };
    // Expected values carry no trailing slash: "real-temp/" comes back without it, and the link
    // comes back as the folder it points to.
    const std::vector<TCase> cases{
        {"unset", std::nullopt, QStringLiteral("/tmp")},
        {"empty", QString(), QStringLiteral("/tmp")},
        {"a missing folder", own + QStringLiteral("/no/such/folder"), QStringLiteral("/tmp")},
        {"a file", file, QStringLiteral("/tmp")},
        {"the root folder", QStringLiteral("/"), QStringLiteral("/tmp")},
        {"a folder", own + QStringLiteral("/real-temp/"), own + QStringLiteral("/real-temp")},
        {"a link to a folder", linked, own + QStringLiteral("/real-temp")},
    };
    const QString tail = QStringLiteral("/lumenvale-") + QString::number(::getuid()) + QStringLiteral("/");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty optional unsets the variable, while an empty QString sets it to the empty
        // string; these are separate cases.
        if (c.value)
            qputenv("TMPDIR", QFile::encodeName(*c.value));
        else
            qunsetenv("TMPDIR");
        EXPECT_EQ(SystemTempFolder(), c.expected);
        // GetTempFolder is the system folder with the per-user tail appended, so both are checked
        // for every case.
        EXPECT_EQ(GetTempFolder(), c.expected + tail);
    }
    qputenv("TMPDIR", saved);
}

TEST(IsSafeName, OnlyOnePathComponent) {
    // Leading dots are allowed as long as the name is not exactly "." or ".."; an empty name, a
    // slash or a backslash is refused.
    for (const char* good : {"show", "my show.sho", "..show", "a.b"})
        EXPECT_TRUE(IsSafeName(QLatin1String(good))) << good;
    for (const char* bad : {"", ".", "..", "a/b", "/abs", "a\\b"})
        EXPECT_FALSE(IsSafeName(QLatin1String(bad))) << bad;
}

TEST(GetMyDocumentsFolder, TheUsersDocumentsWithoutSeparator) {
    EXPECT_EQ(GetMyDocumentsFolder(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_FALSE(GetMyDocumentsFolder().endsWith(QLatin1Char('/')));
}

TEST(IsInAppFolder, ComparesTheFolder) {
    EXPECT_TRUE(IsInAppFolder(QCoreApplication::applicationFilePath()));
    EXPECT_TRUE(IsInAppFolder(AppFolder() + QStringLiteral("/x.sho")));
    EXPECT_FALSE(IsInAppFolder(QDir::tempPath() + QStringLiteral("/x.sho")));
    // Only the program's own folder counts, not a subfolder of it.
    EXPECT_FALSE(IsInAppFolder(AppFolder() + QStringLiteral("/sub/x.sho")));
}

// Replaces the real volume lookup: every path gets the same facts, which the test sets before each
// call.
struct FakeVolumes : TVolumeInfoSource {
    TVolumeFacts facts;
    TVolumeFacts VolumeOf(const QString&) const override { return facts; }
};

TEST(GetVolInfo, SerialOnlyForRemovableMedia) {
    FakeVolumes volumes;
    const struct {
        bool valid, removable, disc;
        std::uint32_t expectedSerial;
        const char* expectedLabel;
    } cases[] = {
        {true, false, false, 0, "DATA"}, // a fixed drive reports serial 0
        {true, true, false, 0x1A2B3C4D, "DATA"},
        {true, false, true, 0x1A2B3C4D, "DATA"},    // a disc counts as removable
        {false, true, false, 0xFFFFFFFF, "(none)"}, // unreadable
        {false, false, false, 0, "(none)"},
    };
    for (const auto& c : cases) {
        // Every case gives the same serial, 0x1A2B3C4D. What GetVolInfo reports depends only on
        // the valid, removable and disc flags: a readable fixed drive gives 0, and an unreadable
        // volume gives the label "(none)".
        volumes.facts = TVolumeFacts{
            c.valid,   QStringLiteral("DATA"), QStringLiteral("vfat"), QString(), c.removable, c.disc,
            0x1A2B3C4D};
        TVol_Info info;
        GetVolInfo(QStringLiteral("/media/x"), info, volumes);
        EXPECT_EQ(info.Valid, c.valid);
        // A disc alone is enough to make the volume count as removable.
        EXPECT_EQ(info.Removable, c.removable || c.disc);
        EXPECT_EQ(info.Serial, c.expectedSerial);
        EXPECT_EQ(info.VolumeLabel, QLatin1String(c.expectedLabel));
    }
}

TEST(GetVolInfo, TheTestsFolderIsOnAReadableVolume) {
    TVol_Info info;
    GetVolInfo(QDir::tempPath() + QStringLiteral("/not-yet-written.sho"), info);
    EXPECT_TRUE(info.Valid);
    // The serial is checked only on a fixed volume, where it must be 0; the serial of a removable
    // temp volume is not known in advance.
    if (!info.Removable) {
        EXPECT_EQ(info.Serial, 0u);
    }
}

TEST(SystemTexts, ErrorDateAndVersion) {
    EXPECT_EQ(SysErrorText(ENOENT), QStringLiteral("No such file or directory"));
    // Even an error number the system does not know must give a text of at most 255 characters.
    EXPECT_LE(SysErrorText(123456).size(), 255);
    // The day has no leading zero, and it is followed by a three-letter English month, a comma and
    // a four-digit year.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^([1-9]|[12][0-9]|3[01]) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|"
                                          "Nov|Dec), [0-9]{4}$"))
            .match(ExeFileDateText())
            .hasMatch())
        << ExeFileDateText().toStdString();
    EXPECT_EQ(ExeVersionText(), QStringLiteral(LUMENVALE_VERSION_TEXT));
    EXPECT_FALSE(ExeVersionText().isEmpty());
    EXPECT_TRUE(IsWindowsNT());
}

// Stands in for the desktop: QDesktopServices calls the slot named "open" with each URL of a
// registered scheme, so nothing is launched.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

TEST(ShellOpen, HandsTheTargetToTheDesktop) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("lvtest"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    EXPECT_TRUE(ShellOpen(QStringLiteral("lvtest:forum")));
    // A plain path must reach the handler as a file URL, the same one QUrl::fromLocalFile makes.
    EXPECT_TRUE(ShellOpen(QStringLiteral("/shows/trip.html")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("lvtest"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(catcher.urls, (QList<QUrl>{QUrl(QStringLiteral("lvtest:forum")),
                                         QUrl::fromLocalFile(QStringLiteral("/shows/trip.html"))}));
}

} // namespace

#include "App_CommonTest.moc"
