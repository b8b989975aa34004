// The help pages the build copies beside the programs: one for every help context the windows
// use, each reachable from the contents, and no link that leads nowhere.

#include "platform/Help.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The folder of the built programs, given by the build as LUMENVALE_BIN_DIR. The pages themselves
// are in its help subfolder.
const QString kProgramFolder = QStringLiteral(LUMENVALE_BIN_DIR);

// Returns an empty string when the page cannot be opened. The callers then fail on a missing title
// or on empty contents.
QString readPage(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The local pages a page links to (addresses with a scheme and in-page anchors left out).
QStringList localLinks(const QString& page) {
    QStringList links;
    // Captures each href value up to any '#' and rejects any value containing ':'. So
    // href="3.html#top" yields "3.html", while a value with a scheme such as "mailto:x" or a bare
    // "#top" yields nothing.
    static const QRegularExpression href(QStringLiteral("href=\"([^\"#:]+)(#[^\"]*)?\""));
    for (auto match = href.globalMatch(page); match.hasNext();)
        links.append(match.next().captured(1));
    return links;
}

TEST(HelpPages, EveryHelpContextHasItsPageBesideThePrograms) {
    QSet<int> seen;
    for (const THelpContext& c : HelpContexts()) {
        // Context numbers must be unique. Each must map to a page that has a title and links back
        // to index.html.
        EXPECT_FALSE(seen.contains(c.Context)) << "context " << c.Context << " twice";
        seen.insert(c.Context);
        const QString page = HelpPagePath(kProgramFolder, c.Context);
        ASSERT_FALSE(page.isEmpty()) << "no page for context " << c.Context << " (" << c.Window << ")";
        const QString text = readPage(page);
        EXPECT_TRUE(text.contains(QStringLiteral("<title>"))) << page.toStdString();
        EXPECT_TRUE(localLinks(text).contains(QStringLiteral("index.html"))) << page.toStdString();
    }
    // A context that no window uses gives an empty path.
    EXPECT_TRUE(HelpPagePath(kProgramFolder, 9999).isEmpty());
}

TEST(HelpPages, TheContentsLeadToEveryPageAndNoLinkLeadsNowhere) {
    const QDir help(kProgramFolder + QStringLiteral("/help"));
    const QString contents = readPage(help.filePath(QStringLiteral("index.html")));
    ASSERT_FALSE(contents.isEmpty());
    const QStringList fromContents = localLinks(contents);
    for (const THelpContext& c : HelpContexts())
        EXPECT_TRUE(fromContents.contains(QStringLiteral("%1.html").arg(c.Context)))
            << "the contents do not lead to " << c.Context;

    const QStringList pages = help.entryList({QStringLiteral("*.html")}, QDir::Files);
    // There must be one page per context plus index.html; any extra page is one that no context
    // opens.
    EXPECT_EQ(pages.size(), static_cast<qsizetype>(HelpContexts().size()) + 1) << "a page without a context";
    for (const QString& name : pages) {
        const QString text = readPage(help.filePath(name));
        // Links are resolved against the help folder, so every local link on every page must name
        // a file that exists there.
        for (const QString& link : localLinks(text))
            EXPECT_TRUE(QFile::exists(help.filePath(link)))
                << name.toStdString() << " -> " << link.toStdString();
    }
}

} // namespace
