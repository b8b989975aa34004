#pragma once

#include <QString>

// Path arithmetic on the strings alone: nothing here looks at the file system.

// Path pieces. ExtractFilePath keeps the trailing separator ("/a/b/" of "/a/b/c.jpg"; empty for a
// bare name); ExtractFileName is what follows it.
QString ExtractFilePath(const QString& path);
QString ExtractFileName(const QString& path);
// folder with one separator at its end ("/a/b/" of "/a/b" and of "/a/b/").
QString WithSeparator(const QString& folder);
// folder + name with one separator between them (none added to an empty folder).
QString JoinFolderAndName(const QString& folder, const QString& name);
// base + "(" + n + ")" + extension: "/a/b(2).jpg" for "/a/b.jpg" and 2.
QString NumberedFileName(const QString& path, int n);
// True when inner lies below folder, compared as strings (both absolute and clean).
bool IsPathWithin(const QString& inner, const QString& folder);
