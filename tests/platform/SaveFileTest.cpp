// Writing over a file: only a regular file (or nothing) is replaced, and a failed write names the
// system's reason and leaves the target alone.

#include "TestSupport.h"

#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>

namespace {

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

bool makeFifo(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// A listening Unix socket bound at path; the descriptor stays open for the test's life.
bool makeSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || name.size() >= static_cast<int>(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

struct TargetCase {
    const char* name;
    std::function<bool(const QString& path)> plant; // puts the target in place
    const char* refusal;                            // empty: the save goes ahead
};

} // namespace

TEST(SaveFile, ReplacesOnlyARegularFileOrNothing) {
    const QTemporaryDir dir; // a short path: a socket's name is limited to about 100 bytes
    ASSERT_TRUE(dir.isValid());
    const TargetCase cases[] = {
        {"nothing there", [](const QString&) { return true; }, ""},
        {"a regular file", [](const QString& p) { return !lvtest::writeFile(p, "old").isEmpty(); }, ""},
        {"a named pipe", makeFifo, "It is a named pipe, not a regular file."},
        {"a folder", [](const QString& p) { return QDir().mkdir(p); }, "It is a folder, not a regular file."},
        {"a socket", makeSocket, "It is a socket, not a regular file."},
        {"a link to a named pipe",
         [](const QString& p) {
             return makeFifo(p + QStringLiteral(".fifo")) && QFile::link(p + ".fifo", p);
         },
         "It is a named pipe, not a regular file."},
    };
    int n = 0;
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("t%1").arg(n++));
        ASSERT_TRUE(c.plant(path));
        const mode_t before = modeOf(path);
        EXPECT_EQ(replaceRefusal(path), QString::fromLatin1(c.refusal));
        QString error;
        const bool saved = saveFileReplacing(path, "new", &error);
        EXPECT_EQ(saved, *c.refusal == 0) << error.toStdString();
        if (saved) {
            EXPECT_EQ(lvtest::readFile(path), QByteArray("new"));
        } else {
            EXPECT_EQ(error, QString::fromLatin1(c.refusal));
            EXPECT_EQ(modeOf(path), before) << "the target was replaced";
        }
    }
    // Devices are only looked at: a test must never risk writing over one.
    EXPECT_EQ(replaceRefusal(QStringLiteral("/dev/null")),
              QStringLiteral("It is a device, not a regular file."));
    EXPECT_EQ(replaceRefusal(QStringLiteral("/dev/full")),
              QStringLiteral("It is a device, not a regular file."));
    // Nothing but the planted targets is there (and the link's pipe): no temporary files.
    const QStringList left =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(left.size(), n + 1) << left.join(' ').toStdString();
}

TEST(SaveFile, AFailedOpenNamesItsReasonAndLeavesNothing) {
    const QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(saveFileReplacing(dir.filePath(QStringLiteral("missing/show.sho")), "new", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_NE(error, QStringLiteral("Unknown error"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
}
