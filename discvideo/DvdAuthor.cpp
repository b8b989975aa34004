// DVD authoring over spumux (the menu's buttons) and dvdauthor (the disc's structure).

#include "discvideo/DvdAuthor.h"

#include "base/FilePaths.h"
#include "discvideo/ExternalTool.h"
#include "platform/App_Common.h"
#include "platform/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

// A DVD menu holds at most 36 buttons.
constexpr int kMaxButtons = 36;
// Two steps are reported through OnTotalProcessing: the spumux run as step 1, then the dvdauthor
// run as step 2.
constexpr int kSteps = 2;
// The button frames the highlight draws: the pointed-at button and the pressed one.
constexpr QRgb kHighlightColour = qRgb(255, 255, 0);
constexpr QRgb kSelectColour = qRgb(255, 0, 0);
// Width in pixels of the frame drawn just inside each button's area; a button less than twice this
// wide or high is filled entirely.
constexpr int kFrameWidth = 4;

// Index 0 gives "title01.mpg" and index 9 gives "title10.mpg": zero-padded to two digits, which
// covers all 36 buttons a menu may hold.
QString titleName(int index) {
    return QStringLiteral("title%1.mpg").arg(index + 1, 2, 10, QLatin1Char('0'));
}

// A folder is in the way when it holds anything.
bool holdsEntries(const QString& folder) {
    // Hidden and system entries count too; a folder that does not exist gives an empty list, so it
    // is not in the way.
    return !QDir(folder)
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
                .isEmpty();
}

} // namespace

TDvdAuthor::TDvdAuthor(QObject* parent) : QObject(parent) {}

TDvdAuthor::~TDvdAuthor() = default;

// Rounds the top down and the bottom up to even lines, then clamps to the frame; right and bottom
// are exclusive ends. Example: top 101, bottom 201, left 10, right 50 in a 720x576 frame give y0
// 100, y1 202 and the rect (10, 100, 40x102). Nothing left after clamping gives an empty QRect.
QRect TDvdAuthor::SubpictureRect(int top, int left, int right, int bottom, QSize frame) {
    // The subpicture is drawn in fields: a button starts on an even line and ends before one.
    const int y0 = std::max(0, top - (top & 1));
    const int y1 = std::min(frame.height(), bottom + (bottom & 1));
    const int x0 = std::max(0, left);
    const int x1 = std::min(frame.width(), right);
    if (x1 <= x0 || y1 <= y0)
        return QRect();
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

bool TDvdAuthor::AddMenuButton(int top, int left, int right, int bottom, int flag, const QString& videoPath) {
    // Only flag 1 is taken; a full menu or a video that is not a regular file refuses the button.
    if (flag != 1 || int(buttons_.size()) >= kMaxButtons || !QFileInfo(videoPath).isFile())
        return false;
    // Right and bottom may equal the frame's width and height, as they are exclusive ends; an
    // empty or inverted box is refused.
    if (left < 0 || top < 0 || right > FrameSize.width() || bottom > FrameSize.height() || right <= left ||
        bottom <= top)
        return false;
    // The area is stored already field-aligned, so the pictures and spumux.xml use the same rect.
    buttons_.push_back(TButton{SubpictureRect(top, left, right, bottom, FrameSize), videoPath});
    return true;
}

// The flag outlives the tool: runTool checks it before and after each run, so a later tool of the
// same build does not start.
void TDvdAuthor::Abort() {
    aborted_ = true;
    if (running_)
        running_->Abort();
}

bool TDvdAuthor::fail(const QString& text) {
    error_ = text;
    return false;
}

// running_ points at the tool only while Run lasts, which is what Abort reaches. A stop during the
// run wins over the tool's own error text.
bool TDvdAuthor::runTool(TExternalTool& tool) {
    if (aborted_)
        return fail(QStringLiteral("The DVD build was stopped."));
    // Each tool sees VIDEO_FORMAT set from Ntsc(), matching the format attribute in dvdauthor.xml.
    tool.Environment.insert(QStringLiteral("VIDEO_FORMAT"),
                            Ntsc() ? QStringLiteral("NTSC") : QStringLiteral("PAL"));
    running_ = &tool;
    const bool ok = tool.Run();
    running_ = nullptr;
    if (aborted_)
        return fail(QStringLiteral("The DVD build was stopped."));
    if (!ok)
        return fail(tool.ErrorText());
    return true;
}

// Two pictures of the frame size, transparent but for a frame around each button: spumux
// takes them as the highlight (pointed at) and the select (pressed) looks.
bool TDvdAuthor::makeButtonPictures(const QString& folder, QString& highlight, QString& select) {
    // Index 0 of the colour table is fully transparent and index 1 the frame colour. Example: an
    // area spanning columns 10 to 49 sets columns 10 to 13 and 46 to 49 in every row, and every
    // column in the top and bottom four rows.
    const auto picture = [this](QRgb colour, const QString& path) {
        QImage image(FrameSize, QImage::Format_Indexed8);
        image.setColorTable({qRgba(0, 0, 0, 0), colour});
        image.fill(0);
        for (const TButton& button : buttons_) {
            const QRect& r = button.Area;
            for (int y = r.top(); y <= r.bottom(); ++y) {
                uchar* line = image.scanLine(y);
                const bool edgeRow = y < r.top() + kFrameWidth || y > r.bottom() - kFrameWidth;
                for (int x = r.left(); x <= r.right(); ++x) {
                    if (edgeRow || x < r.left() + kFrameWidth || x > r.right() - kFrameWidth)
                        line[x] = 1;
                }
            }
        }
        return image.save(path, "PNG");
    };
    // Full paths are returned, but spumux.xml names the pictures bare, since spumux runs inside
    // the work folder.
    highlight = folder + QStringLiteral("highlight.png");
    select = folder + QStringLiteral("select.png");
    if (!picture(kHighlightColour, highlight) || !picture(kSelectColour, select))
        return fail(QStringLiteral("The menu's button pictures could not be written in %1.").arg(folder));
    return true;
}

bool TDvdAuthor::writeSpumuxXml(const QString& path, const QString& highlight, const QString& select) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial XML behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()));
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("subpictures"));
    xml.writeStartElement(QStringLiteral("stream"));
    xml.writeStartElement(QStringLiteral("spu"));
    xml.writeAttribute(QStringLiteral("start"), QStringLiteral("00:00:00.00"));
    xml.writeAttribute(QStringLiteral("force"), QStringLiteral("yes"));
    xml.writeAttribute(QStringLiteral("highlight"), highlight);
    xml.writeAttribute(QStringLiteral("select"), select);
    // Buttons are named b1, b2, … in the order they were added; writeDvdauthorXml uses the same
    // names, which ties each menu button to its title.
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const QRect& r = buttons_[i].Area;
        xml.writeStartElement(QStringLiteral("button"));
        xml.writeAttribute(QStringLiteral("name"), QStringLiteral("b%1").arg(i + 1));
        xml.writeAttribute(QStringLiteral("x0"), QString::number(r.left()));
        xml.writeAttribute(QStringLiteral("y0"), QString::number(r.top()));
        // x1 and y1 are the exclusive ends, left plus width, as SubpictureRect built them.
        xml.writeAttribute(QStringLiteral("x1"), QString::number(r.left() + r.width()));
        xml.writeAttribute(QStringLiteral("y1"), QString::number(r.top() + r.height()));
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    if (xml.hasError() || !file.commit())
        return fail(QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()));
    return true;
}

// One menu that the disc starts with and that stays on screen; one title per button, each
// played by its button and returning to the menu when it ends.
bool TDvdAuthor::writeDvdauthorXml(const QString& path, const QString& menu, const QStringList& titles) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()));
    const QString format = Ntsc() ? QStringLiteral("ntsc") : QStringLiteral("pal");
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("dvdauthor"));
    xml.writeStartElement(QStringLiteral("vmgm"));
    // The first-play command sends the player straight to the menu.
    xml.writeTextElement(QStringLiteral("fpc"), QStringLiteral("jump vmgm menu 1;"));
    xml.writeStartElement(QStringLiteral("menus"));
    xml.writeEmptyElement(QStringLiteral("video"));
    xml.writeAttribute(QStringLiteral("format"), format);
    xml.writeStartElement(QStringLiteral("pgc"));
    xml.writeAttribute(QStringLiteral("entry"), QStringLiteral("title"));
    for (int i = 0; i < titles.size(); ++i) {
        xml.writeStartElement(QStringLiteral("button"));
        xml.writeAttribute(QStringLiteral("name"), QStringLiteral("b%1").arg(i + 1));
        // Button i jumps to title i + 1; titles are in button order, so each button plays its own
        // video.
        xml.writeCharacters(QStringLiteral("jump title %1;").arg(i + 1));
        xml.writeEndElement();
    }
    xml.writeEmptyElement(QStringLiteral("vob"));
    xml.writeAttribute(QStringLiteral("file"), menu);
    // An infinite pause keeps the menu on screen once its video has played.
    xml.writeAttribute(QStringLiteral("pause"), QStringLiteral("inf"));
    xml.writeEndElement(); // pgc
    xml.writeEndElement(); // menus
    xml.writeEndElement(); // vmgm
    // A title set per video: each title's VOB files hold that video alone.
    for (const QString& title : titles) {
        xml.writeStartElement(QStringLiteral("titleset"));
        xml.writeStartElement(QStringLiteral("titles"));
        xml.writeEmptyElement(QStringLiteral("video"));
        xml.writeAttribute(QStringLiteral("format"), format);
        xml.writeStartElement(QStringLiteral("pgc"));
        xml.writeEmptyElement(QStringLiteral("vob"));
        xml.writeAttribute(QStringLiteral("file"), title);
        // At the end of each title, playback returns to the menu.
        xml.writeTextElement(QStringLiteral("post"), QStringLiteral("call vmgm menu 1;"));
        xml.writeEndElement(); // pgc
        xml.writeEndElement(); // titles
        xml.writeEndElement(); // titleset
    }
    xml.writeEndDocument();
    if (xml.hasError() || !file.commit())
        return fail(QStringLiteral("%1 could not be written: %2").arg(path, file.errorString()));
    return true;
}

// The error text and the stop flag are reset for every build. The buttons are cleared whether or
// not the build succeeded.
bool TDvdAuthor::Build() {
    error_.clear();
    aborted_ = false;
    const bool built = buildDisc();
    // Each build authors the buttons added since the one before.
    buttons_.clear();
    return built;
}

// The cheap checks come first (buttons, menu video, output folder, both tools), so nothing is
// created on disk when one of them fails.
bool TDvdAuthor::buildDisc() {
    if (buttons_.empty())
        return fail(QStringLiteral("The DVD menu has no buttons."));
    if (!QFileInfo(MenuMPEGFile).isFile())
        return fail(QStringLiteral("The menu video %1 does not exist.").arg(MenuMPEGFile));
    if (OutputDir.isEmpty())
        return fail(QStringLiteral("No output folder was given for the DVD."));
    // Both tools are looked for first, so that a missing one stops the build before any work.
    for (const char* tool : {"spumux", "dvdauthor"}) {
        if (TExternalTool::Find(QLatin1String(tool)).isEmpty())
            return fail(QStringLiteral("The program %1 was not found. Install the package dvdauthor and "
                                       "try again.")
                            .arg(QLatin1String(tool)));
    }
    const QString dvd = WithSeparator(OutputDir) + QStringLiteral("DVD");
    const QString videoTs = dvd + QStringLiteral("/VIDEO_TS");
    const QString audioTs = dvd + QStringLiteral("/AUDIO_TS");
    // Only a VIDEO_TS that holds entries is refused; a missing or empty one is used.
    if (holdsEntries(videoTs))
        return fail(QStringLiteral("The folder %1 already holds files.").arg(videoTs));
    if (!QDir().mkpath(dvd))
        return fail(QStringLiteral("The folder %1 could not be made.").arg(dvd));

    const QString temp = GetTempFolder();
    if (temp.isEmpty())
        return fail(QStringLiteral("There is no private folder for temporary work."));
    // Locked while the build runs, so that what a killed build leaves is cleared away by the
    // next job that takes a work folder.
    TWorkFolder work;
    // The work folder lives under the temporary folder as long as work does.
    if (!work.TakeNew(temp + QStringLiteral("dvdauthor")))
        return fail(QStringLiteral("A work folder could not be made in %1.").arg(temp));
    const QString folder = WithSeparator(work.Path());

    // The tools see links of our own naming, whatever the videos are called.
    QStringList titles;
    // Links use absolute targets so they resolve from the work folder; the loop stops at the first
    // failure, leaving the rest unlinked.
    bool linked =
        QFile::link(QFileInfo(MenuMPEGFile).absoluteFilePath(), folder + QStringLiteral("menu.mpg"));
    for (std::size_t i = 0; i < buttons_.size() && linked; ++i) {
        titles.append(titleName(int(i)));
        linked = QFile::link(QFileInfo(buttons_[i].Video).absoluteFilePath(), folder + titles.last());
    }
    if (!linked)
        return fail(QStringLiteral("The videos could not be linked into %1.").arg(folder));

    QString highlight, select;
    // Short-circuits: a failure in an earlier file skips the later ones, and fail() has already
    // set the error text.
    if (!makeButtonPictures(folder, highlight, select) ||
        !writeSpumuxXml(folder + QStringLiteral("spumux.xml"), QStringLiteral("highlight.png"),
                        QStringLiteral("select.png")) ||
        !writeDvdauthorXml(folder + QStringLiteral("dvdauthor.xml"), QStringLiteral("menu-buttons.mpg"),
                           titles))
        return false;

    emit OnTotalProcessing(0, 1, kSteps);
    TExternalTool spumux(QStringLiteral("spumux"));
    // spumux runs in the work folder so the bare names in spumux.xml resolve; it writes
    // menu-buttons.mpg, which dvdauthor.xml names as the menu's VOB.
    spumux.Arguments = {QStringLiteral("-m"), QStringLiteral("dvd"), QStringLiteral("-s"),
                        QStringLiteral("0"), QStringLiteral("spumux.xml")};
    spumux.WorkingDirectory = folder;
    spumux.InputFile = folder + QStringLiteral("menu.mpg");
    spumux.OutputFile = folder + QStringLiteral("menu-buttons.mpg");
    if (!runTool(spumux))
        return false;
    emit OnProcessing(100);

    emit OnTotalProcessing(0, 2, kSteps);
    // Recorded before dvdauthor runs, so a failure removes only the folders this run created.
    const bool videoTsExisted = QFileInfo::exists(videoTs);
    const bool audioTsExisted = QFileInfo::exists(audioTs);
    TExternalTool dvdauthor(QStringLiteral("dvdauthor"));
    // dvdauthor writes below the absolute DVD folder while reading dvdauthor.xml from the work
    // folder.
    dvdauthor.Arguments = {QStringLiteral("-o"), QDir(dvd).absolutePath(), QStringLiteral("-x"),
                           QStringLiteral("dvdauthor.xml")};
    dvdauthor.WorkingDirectory = folder;
    // dvdauthor names each video as it starts on it: the menu, then the titles.
    int processed = 0;
    // The menu plus each title. Example: 3 titles give files 4 and progress of 0, 25, 50 and 75;
    // the cap at 99 leaves 100 for a finished run.
    const int files = int(titles.size()) + 1;
    dvdauthor.OnLine = [this, &processed, files](const QString& line) {
        if (line.startsWith(QLatin1String("STAT: Processing"))) {
            emit OnProcessing(std::min(99, 100 * processed / files));
            ++processed;
        }
    };
    // On failure or a stop, a VIDEO_TS or AUDIO_TS that existed before is left untouched.
    if (!runTool(dvdauthor)) {
        // Nothing half-written stays where the disc is burnt from.
        if (!videoTsExisted)
            QDir(videoTs).removeRecursively();
        if (!audioTsExisted)
            QDir(audioTs).removeRecursively();
        return false;
    }
    emit OnProcessing(100);
    return true;
}
