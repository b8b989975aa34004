// Work folders: taken under their own name or one with the process id when another job holds
// it, and the leftovers of killed jobs cleared away by the next job of any name, following no
// link and never touching a folder whose job lives.

#include "platform/WorkFolder.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A lock file as a job writes it, of a process that is gone: no process has a number this high.
void plantDeadLock(const QString& lockFile) {
    lvtest::writeFile(lockFile, "2147483600\nlmvlsa\n\n");
}

class WorkFolder : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(WorkFolder, ASecondJobOfTheSameNameTakesAFolderOfItsOwn) {
    TWorkFolder first;
    ASSERT_TRUE(first.Take(path("Trip")));
    EXPECT_EQ(first.Path(), path("Trip"));
    EXPECT_TRUE(QFileInfo(path("Trip")).isDir());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path("Trip")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    {
        TWorkFolder second;
        ASSERT_TRUE(second.Take(path("Trip")));
        EXPECT_EQ(second.Path(), path("Trip-%1").arg(QCoreApplication::applicationPid()));
    }
    EXPECT_FALSE(QFileInfo::exists(path("Trip-%1").arg(QCoreApplication::applicationPid())));
    first.Remove();
    EXPECT_FALSE(QFileInfo::exists(path("Trip")));
    EXPECT_FALSE(QFileInfo::exists(path("Trip.lock")));
}

// What killed jobs left beside a job's folder: each planted with the lock a dead job leaves.
TEST_F(WorkFolder, TakingAFolderClearsWhatKilledJobsOfAnyNameLeft) {
    const QString outside = path("outside");
    lvtest::writeFile(outside + "/keep.jpg", "picture");
    const QString temp = path("temp");

    // A killed job's folder, holding a link to a folder outside.
    lvtest::writeFile(temp + "/Killed/a.jpg", "picture");
    ASSERT_TRUE(QFile::link(outside, temp + "/Killed/link"));
    plantDeadLock(temp + "/Killed.lock");
    // A killed job whose "folder" is a link: the link goes, its target stays.
    ASSERT_TRUE(QFile::link(outside, temp + "/Linked"));
    plantDeadLock(temp + "/Linked.lock");
    // A lock that is a link, a folder without lock, and a lock file no job wrote: left alone.
    lvtest::writeFile(temp + "/Other/b.jpg", "picture");
    plantDeadLock(outside + "/Other.lock");
    ASSERT_TRUE(QFile::link(outside + "/Other.lock", temp + "/Other.lock"));
    lvtest::writeFile(temp + "/Lockless/c.jpg", "picture");
    lvtest::writeFile(temp + "/Notes/d.txt", "text");
    lvtest::writeFile(temp + "/Notes.lock", "not a job's lock");
    // A job that lives.
    TWorkFolder living;
    ASSERT_TRUE(living.Take(temp + "/Living"));
    lvtest::writeFile(temp + "/Living/e.jpg", "picture");

    TWorkFolder job;
    ASSERT_TRUE(job.Take(temp + "/New"));
    EXPECT_EQ(job.Path(), temp + "/New");

    EXPECT_FALSE(QFileInfo::exists(temp + "/Killed"));
    EXPECT_FALSE(QFileInfo::exists(temp + "/Killed.lock"));
    EXPECT_FALSE(QFileInfo(temp + "/Linked").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(temp + "/Linked.lock"));
    EXPECT_TRUE(QFileInfo(outside + "/keep.jpg").isFile()) << "a link was followed";
    EXPECT_TRUE(QFileInfo(temp + "/Other/b.jpg").isFile());
    EXPECT_TRUE(QFileInfo(temp + "/Other.lock").isSymLink());
    EXPECT_TRUE(QFileInfo(temp + "/Lockless/c.jpg").isFile());
    EXPECT_TRUE(QFileInfo(temp + "/Notes/d.txt").isFile());
    EXPECT_TRUE(QFileInfo(temp + "/Living/e.jpg").isFile()) << "a living job's folder was touched";
    EXPECT_TRUE(QFileInfo(temp + "/Living.lock").isFile());
}

// A killed job of the same name: its folder is taken over, emptied.
TEST_F(WorkFolder, AKilledJobsFolderOfTheSameNameIsTakenOverEmpty) {
    lvtest::writeFile(path("Trip/old.jpg"), "picture");
    plantDeadLock(path("Trip.lock"));
    TWorkFolder job;
    ASSERT_TRUE(job.Take(path("Trip")));
    EXPECT_EQ(job.Path(), path("Trip"));
    EXPECT_TRUE(QDir(path("Trip")).isEmpty());
}

} // namespace
