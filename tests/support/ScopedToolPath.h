#pragma once

// PATH narrowed to a folder of the test's own for as long as the object lives: links to the real
// tools that are named, and small scripts standing in for others (a tool that fails, or one that
// takes its time). The programs under test find their tools on PATH, so this is how a test makes
// a tool missing, failing or slow.

#include "TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lvtest {

class ScopedToolPath {
public:
    ScopedToolPath() : saved_(qgetenv("PATH")) {
        EXPECT_TRUE(dir_.isValid());
        qputenv("PATH", QFile::encodeName(dir_.path()));
    }
    ~ScopedToolPath() { qputenv("PATH", saved_); }
    ScopedToolPath(const ScopedToolPath&) = delete;
    ScopedToolPath& operator=(const ScopedToolPath&) = delete;

    // The real tool, as the caller's PATH finds it.
    void link(const char* tool) {
        const QString real =
            QStandardPaths::findExecutable(QLatin1String(tool), QString::fromLocal8Bit(saved_).split(':'));
        EXPECT_FALSE(real.isEmpty()) << tool;
        EXPECT_TRUE(QFile::link(real, dir_.filePath(QLatin1String(tool))));
    }
    // A shell script named tool; it finds the system's commands on the usual PATH.
    void script(const char* tool, const QByteArray& body) {
        const QString path = dir_.filePath(QLatin1String(tool));
        writeFile(path, "#!/bin/sh\nPATH=/usr/bin:/bin\n" + body + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private:
    QByteArray saved_;
    QTemporaryDir dir_;
};

} // namespace lvtest
