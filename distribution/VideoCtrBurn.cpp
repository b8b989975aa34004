// The Video Center's video-disc burn: the disc label question, the writer and the disc, the
// videos made for the disc, the DVD menu and its authoring, the burns, and the clean-up that
// always follows.

#include "distribution/VideoCtrForm.h"

#include "base/MessageService.h"
#include "base/ProgramTitle.h"
#include "discvideo/DvdAuthor.h"
#include "distribution/CDWrite.h"
#include "distribution/DvdMenu.h"
#include "distribution/VideoIni.h"
#include "distribution/WriterChoice.h"
#include "model/SlideShow.h"
#include "model/StoredPath.h"
#include "platform/App_Common.h"
#include "platform/RunningJobs.h"
#include "platform/WorkFolder.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

namespace {

bool isDvdMode(int mode) {
    return mode == 5 || mode == 6;
}

} // namespace

// Gives one edge record per video from the DvdMenu layout for the current frame size and the
// disc's item limit. Right and bottom are left + width and top + height, one past the QRect's own
// right() and bottom(). For example, a rect at (40, 60) of 200 x 100 gives top 60, left 40, right
// 240, bottom 160.
QList<TMenuButtonEdges> TVideoCtrForm::MenuButtons(int count) const {
    QList<TMenuButtonEdges> buttons;
    const int maxItems = MaxDiscItems();
    for (int k = 0; k < count; ++k) {
        const QRect r = DvdMenu::ButtonRect(k, frameSize_, maxItems);
        buttons.append({r.top(), r.left(), r.left() + r.width(), r.top() + r.height()});
    }
    return buttons;
}

// Walks lbAvailable in list order, which is the case-insensitive sort of the titles. An item is
// skipped when its box is unticked or when ItemRecord finds no catalogue record behind it, so the
// result can hold fewer paths than there are ticks.
QStringList TVideoCtrForm::tickedVideoPaths() const {
    QStringList paths;
    for (int i = 0; i < lbAvailable->count(); ++i) {
        const QListWidgetItem* item = lbAvailable->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        if (const TVideoRecord* record = ItemRecord(item))
            paths.append(record->VideoPath);
    }
    return paths;
}

namespace {

// The item kinds of the writer choice.
enum TWriterItem : int { wiDrive, wiImage, wiChooseImage };
// Each writer-choice item carries its kind under the first user role and the writer address it
// stands for under the next.
constexpr int kWriterItemRole = Qt::UserRole;
constexpr int kAddressRole = Qt::UserRole + 1;

} // namespace

// The writer the settings name (as the burn's writer is made from them, TCDWrite::FromSettings),
// the image file named with the files a burn of the current mode writes there.
void TVideoCtrForm::fillWriterChoice() {
    // The combo is cleared and refilled under a signal blocker, so the rebuild reports no index
    // changes of its own.
    const QSignalBlocker quiet(cbWriter);
    cbWriter->clear();
    const QString address = TCDWrite::StoredDriveAddress(TSettings());
    // When the stored address names an image file, an extra item for that image is shown between
    // the drive and the choose-a-file item.
    const bool image = WriterChoice::IsImageAddress(address);
    cbWriter->addItem(QStringLiteral("CD/DVD writer"));
    cbWriter->setItemData(0, wiDrive, kWriterItemRole);
    // The drive item carries the stored address only when that address is not an image; with an
    // image stored, choosing the drive stores an empty address.
    cbWriter->setItemData(0, image ? QString() : address, kAddressRole);
    if (image) {
        cbWriter->addItem(WriterChoice::ImageItemText(address, !isDvdMode(CurrentMode())));
        cbWriter->setItemData(1, wiImage, kWriterItemRole);
        cbWriter->setItemData(1, address, kAddressRole);
        // The tool tip shows the stored address from its seventh character on.
        cbWriter->setItemData(1, address.mid(6), Qt::ToolTipRole);
    }
    cbWriter->addItem(WriterChoice::ImageFileItem());
    cbWriter->setItemData(cbWriter->count() - 1, wiChooseImage, kWriterItemRole);
    // The stored image is made current when there is one, otherwise the drive. The choose-a-file
    // item is never left current, so picking it again always fires activated.
    cbWriter->setCurrentIndex(image ? 1 : 0);
}

// Stores the chosen item's address in the settings and rebuilds the choice from them. For the
// choose-a-file item, a file is asked for first. The suggestion is "<label>.iso" in the documents
// folder when the trimmed disc label is a bare file name, otherwise "Disc.iso".
void TVideoCtrForm::cbWriterChange(int index) {
    QString address = cbWriter->itemData(index, kAddressRole).toString();
    if (cbWriter->itemData(index, kWriterItemRole).toInt() == wiChooseImage) {
        const QString label = edDiscLabel->text().trimmed();
        const QString suggested =
            QDir(documentsFolder_)
                .filePath((IsBareFileName(label) ? label : QStringLiteral("Disc")) + QStringLiteral(".iso"));
        const bool videoCd = !isDvdMode(CurrentMode());
        // Never a video of the disc or its thumbnail, a file of the program, or no regular file.
        address = WriterChoice::ChooseImageFile(this, TCDWrite::StoredDriveAddress(TSettings()), suggested,
                                                [this, videoCd](const QString& chosen) {
                                                    return TCDWrite::ImageTargetRefusal(
                                                        chosen, QString(), discInputs(), videoCd);
                                                });
        // A cancelled file choice leaves the settings untouched, and the rebuild puts the
        // selection back on the writer still stored.
        if (address.isEmpty()) {
            fillWriterChoice(); // back to the writer in use
            return;
        }
    }
    // Whatever the address, including an empty one from a drive item, replaces the stored one
    // before the choice is rebuilt.
    TSettings settings;
    TCDWrite::StoreDriveAddress(settings, address);
    fillWriterChoice();
}

// Each ticked video goes in with its thumbnail: the same folder and complete base name with
// ".bmp", so "/v/Trip.mpg" adds "/v/Trip.bmp". All of them form one kept group, described by the
// given text when an image target would overwrite one of them.
QList<TKeptFiles> TVideoCtrForm::discInputs() const {
    QStringList files;
    for (const QString& video : tickedVideoPaths()) {
        const QFileInfo info(video);
        files << video << info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".bmp");
    }
    return {{files, QStringLiteral("a video of the disc or its thumbnail")}};
}

// Only a sender whose "tag" property is 1, the Test Burn button, makes a test burn. Burn Disc
// carries -1, and a call with no sender burns for real.
void TVideoCtrForm::btnBurnClick() {
    const QObject* button = sender();
    burn(button && button->property("tag").toInt() == 1);
}

// The burn runs in a fixed order: label question, writer start, image-target check, disc request,
// then videos, then DVD authoring or the Video CD path, then the burn itself. Stop's enabled state
// serves as the run's go-on flag: LockControls turns it on, and any step that fails or is stopped
// turns it off, skipping the steps after it.
void TVideoCtrForm::burn(bool test) {
    const int mode = CurrentMode();
    // With an empty label, Yes returns to the label box without burning; No goes on with no label.
    if (edDiscLabel->text().trimmed().isEmpty() &&
        MessageDlg(kProgramTitle, QStringLiteral("Would you like to specify a disc label?"), mtConfirmation,
                   {mbYes, mbNo}) == mrYes) {
        edDiscLabel->setFocus();
        return;
    }
    LockControls();
    // While this job is held, a termination signal reaches stopWork just as the Stop button does.
    const TRunningJob running = stopOnTermination();
    lblProgress->setText(QStringLiteral("Scanning for a burn device...."));
    lblProgress->repaint();
    bool ok = InitBurner(isDvdMode(mode));
    lblProgress->clear();
    // The writer named in the choice: an image file it may not write is refused before anything
    // is made for the disc.
    if (ok) {
        // The kept files are set before the refusal check, so an image path naming one of the
        // disc's videos or thumbnails is refused before any video is made.
        writer_->Kept = discInputs();
        if (const QString refusal = writer_->ImageTargetRefusal(QString(), !isDvdMode(mode));
            !refusal.isEmpty()) {
            ErrorBox(QStringLiteral("Error"), refusal);
            ok = false;
        }
    }
    if (ok)
        ok = AskForCD(test);
    const QString temp = GetTempFolder();
    // The DVD's work folders are locked while the burn lasts: what a killed run left in them is
    // cleared away by the next job that takes a work folder, and a second designer burning at
    // the same time gets folders of its own ("DVD-<pid>") instead of emptying these.
    TWorkFolder authoringWork, outputWork;
    // Set only by a burn that succeeded. It decides below whether the bar is left full or emptied.
    bool burned = false;
    if (ok) {
        // Ticked shows are converted first. Their new videos are added already ticked, so they are
        // burned with the videos ticked in the ready list.
        CreateCheckedVideos(true);
        QString path;
        // A Video CD burns from the first ticked video path alone. With no ticked video, Stop is
        // turned off and no burn happens.
        if (btnStop->isEnabled() && !isDvdMode(mode)) {
            const QStringList videos = tickedVideoPaths();
            path = videos.isEmpty() ? QString() : videos.first();
            btnStop->setEnabled(!path.isEmpty());
        } else if (btnStop->isEnabled()) {
            // Every video must be of the disc's television standard, or players refuse the disc.
            QString refusal;
            // A negative disc mode means the ticked videos cannot share one DVD, and the refusal
            // text says why.
            if (DvdMenu::DvdDiscMode(tickedVideoPaths(), mode, &refusal) < 0) {
                ErrorBox(QStringLiteral("Error"), refusal);
                btnStop->setEnabled(false);
            } else if (temp.isEmpty() || !authoringWork.Take(temp + QStringLiteral("DVDAuth")) ||
                       !outputWork.Take(temp + QStringLiteral("DVD"))) {
                ErrorBox(QStringLiteral("Error"),
                         QStringLiteral("The work folders for the DVD could not be made in ") +
                             QDir::tempPath() + QStringLiteral("."));
                btnStop->setEnabled(false);
            } else {
                // The authoring writes into "<its output folder>DVD".
                const QString output = outputWork.Path();
                // When the output folder taken is exactly "<temp>DVD", the authoring is pointed at
                // the temp folder itself. Its "DVD" output then lands in that work folder. Any
                // other folder taken gets a "DVD" folder inside it. For temp "/tmp/w/", that gives
                // parent "/tmp/w/" and VIDEO_TS at "/tmp/w/DVD/VIDEO_TS".
                const QString outputParent =
                    output == temp + QStringLiteral("DVD") ? temp : output + QLatin1Char('/');
                // Set only while the menu is built, so that Stop and a termination signal abort
                // the authoring tool when no generator is running.
                dvdBuilding_ = true;
                btnStop->setEnabled(BuildDVDMenu(authoringWork.Path(), outputParent));
                dvdBuilding_ = false;
                path = outputParent + QStringLiteral("DVD/VIDEO_TS");
            }
        }
        // Stop still on means every earlier step went through, whichever kind of disc this is.
        if (btnStop->isEnabled()) {
            StatusBar1->repaint();
            repaint();
            burned = BurnVideoDisc(test, path);
        }
    }
    // Whatever happened above.
    if (writer_)
        writer_->ShutdownBurner();
    StatusBar1->clearMessage();
    authoringWork.Remove();
    outputWork.Remove();
    btnStop->setEnabled(false);
    // A burn that succeeded was left as a full bar by BurnVideoDisc; every other outcome ends on
    // an empty one.
    if (!burned)
        resetProgressBar();
    UnlockControls();
}

// A new writer is made from the services for each burn, replacing the previous one. A writer that
// cannot be made or started, or that finds no suitable drive, ends the burn with a message box.
bool TVideoCtrForm::InitBurner(bool dvdWanted) {
    writer_ = services_.MakeWriter();
    if (!writer_ || !writer_->StartBurner()) {
        MessageDlg(
            QStringLiteral("Error"),
            QStringLiteral("Unable to initialize CD software\r\"Burn video disc\" option is cancelled."),
            mtError, {mbOK});
        return false;
    }
    // The writer's texts and bar are shown in the window's.
    writer_->Report = {[label = QPointer<QLabel>(lblProgress)](const QString& text) {
                           if (!label)
                               return;
                           label->setText(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
                           label->repaint();
                       },
                       [bar = QPointer<QProgressBar>(ProgressBar1)](int position) {
                           if (!bar)
                               return;
                           // The range is set again on each report because the video generator may
                           // have left the bar on other ranges.
                           bar->setMaximum(100);
                           bar->setValue(position);
                           bar->repaint();
                       }};
    if (!writer_->FindBurnerDevice(dvdWanted)) {
        MessageDlg(QStringLiteral("Error"),
                   QStringLiteral(
                       "No suitable CD drive is available on this computer\r\"Burn video disc\" option is "
                       "cancelled."),
                   mtError, {mbOK});
        return false;
    }
    return true;
}

// Loops until a disc passes CheckDiscForBurn or the user cancels. A drive that is not ready is
// reported and asked about again. A disc the check rejects is asked for again with no message from
// this code.
bool TVideoCtrForm::AskForCD(bool test) {
    if (!writer_)
        return false;
    const QString media = isDvdMode(CurrentMode()) ? QStringLiteral("DVD") : QStringLiteral("CD");
    for (;;) {
        if (MessageDlg(QStringLiteral("Insert a ") + media,
                       QStringLiteral("Insert a blank ") + media + QStringLiteral(" and click Ok.") +
                           QStringLiteral("\r") + QStringLiteral("Clicking cancel will cancel burning."),
                       mtInformation, {mbOK, mbCancel}) != mrOk)
            return false;
        if (!writer_->BurnerUnitReady()) {
            MessageDlg(QStringLiteral("Error"),
                       QStringLiteral("The ") + media + QStringLiteral(" drive is not ready."), mtError,
                       {mbOK});
            continue;
        }
        if (writer_->CheckDiscForBurn(test))
            return true;
    }
}

// Stop is turned off first, so the Stop button cannot end a burn; only a termination signal
// cancels it, through the burner. The loop repeats the burn on a new disc: after a test burn that
// succeeded, it offers the real burn, and after a real burn, another copy.
bool TVideoCtrForm::BurnVideoDisc(bool test, const QString& path) {
    btnStop->setEnabled(false);
    const int mode = CurrentMode();
    TVideoDiscBurn burn;
    burn.Dvd = isDvdMode(mode);
    burn.Path = path;
    burn.Label = edDiscLabel->text().trimmed();
    burn.BurnMode = cbBurnMode->currentIndex();
    // Super is 1 for the two SuperVCD modes, 3 and 4, and 0 for every other mode.
    burn.Super = mode == 3 || mode == 4 ? 1 : 0;
    bool ok = false;
    bool again = false;
    do {
        burn.Test = test;
        if (burn.Dvd)
            lblActivity->setText(test ? QStringLiteral("Test Burning DVD") : QStringLiteral("Burning DVD"));
        else
            lblActivity->setText(test ? QStringLiteral("Test Burning Video Disc")
                                      : QStringLiteral("Burning Video Disc"));
        lblActivity->repaint();
        {
            // A termination signal cancels the write as the burner's own cancel does.
            TCDWrite& writer = *writer_;
            writer.Kept = discInputs();
            // The cancel hook is held only for the length of this one write; the dialogs between
            // repeats are not covered by it.
            const TRunningJob running([&writer] { writer.Burner().Cancel(); });
            ok = services_.BurnDisc(writer, burn);
        }
        lblActivity->clear();
        // A failed burn returns at once, and burn() then empties the bar.
        if (!ok)
            return false;
        // A disc written is shown as a full bar until the next job starts.
        fillProgressBar();
        again = false;
        if (test) {
            // Cleared so that a repeat after a test burn writes the disc for real.
            test = false;
            if (MessageDlg(QStringLiteral("Burn the disc?"),
                           QStringLiteral("Successful test burn.\rWould you like to burn the disc now?"),
                           mtConfirmation, {mbYes, mbNo}) == mrYes)
                again = AskForCD(false);
        } else if (MessageDlg(QStringLiteral("Burn another?"), QStringLiteral("Burn another?"),
                              mtConfirmation, {mbYes, mbNo}, mbNo) == mrYes) {
            again = AskForCD(false);
        }
    } while (again);
    return ok;
}

// Starts from a fresh authoring control, adds one button per ticked video at its menu edges,
// writes the menu page and turns it into a one-slide menu video, then runs the authoring build
// into outputFolder. The result is true only when the build succeeded and Stop was not pressed
// meanwhile.
bool TVideoCtrForm::BuildDVDMenu(const QString& authoringFolder, const QString& outputFolder) {
    lblActivity->setText(QStringLiteral("Building DVD files..."));
    repaint();
    const QStringList videos = tickedVideoPaths();
    const QList<TMenuButtonEdges> buttons = MenuButtons(int(videos.size()));
    newAuthor();
    dvdauthor1->FrameSize = frameSize_;
    for (int k = 0; k < videos.size(); ++k) {
        const TMenuButtonEdges& b = buttons.at(k);
        // A button the author refuses is reported and skipped; the menu is still built with the
        // remaining buttons.
        if (!dvdauthor1->AddMenuButton(b.Top, b.Left, b.Right, b.Bottom, 1, videos.at(k)))
            MessageDlg(kProgramTitle, QStringLiteral("AddMenuButton failed"), mtWarning, {mbOK});
    }
    // The page: white, with each video's thumbnail and title where its button is.
    const QImage page = DvdMenu::MenuPage(frameSize_, videos);
    const QString pagePath = authoringFolder + QStringLiteral("/dvdmenu.bmp");
    const QString menuPath = authoringFolder + QStringLiteral("/menu.mpg");
    if (!page.save(pagePath, "BMP")) {
        ErrorBox(QStringLiteral("Error"),
                 QStringLiteral("The menu page could not be written to ") + pagePath);
        return false;
    }
    dvdauthor1->MenuMPEGFile = menuPath;
    // The menu video's result is not checked here. A stopped or failed menu video turns Stop off,
    // and that skips the build below.
    MakeMenuVideo(pagePath, menuPath);
    dvdauthor1->OutputDir = outputFolder;
    bool built = false;
    if (btnStop->isEnabled()) {
        lblActivity->setText(QStringLiteral("Building DVD files. Please wait."));
        lblActivity->repaint();
        built = dvdauthor1->Build();
        // After a stop, no error box is shown for the failed build.
        if (!built && btnStop->isEnabled())
            ErrorBox(QStringLiteral("Error"), dvdauthor1->ErrorText());
    }
    const bool result = built && btnStop->isEnabled();
    lblActivity->clear();
    repaint();
    return result;
}

// Renders the menu page as a menu video into videoPath: no black lead-in, the picture at the frame
// size.
void TVideoCtrForm::MakeMenuVideo(const QString& bitmapPath, const QString& videoPath) {
    const std::unique_ptr<TSlideShow> show = DvdMenu::MenuShow(bitmapPath, frameSize_);
    lblActivity->setText(QStringLiteral("Generating menu image..."));
    lblActivity->repaint();
    RunVideoGenerator(*show, videoPath, true);
    StatusBar1->clearMessage();
}

// Each progress report turns the event loop so a Stop click can land. Once Stop is off, the
// authoring is aborted.
void TVideoCtrForm::dvdauthor1Processing(int iPos) {
    ProgressBar1->setValue(iPos);
    QCoreApplication::processEvents();
    if (!btnStop->isEnabled())
        dvdauthor1->Abort();
}

// The first argument is not used; only the step counts are shown.
void TVideoCtrForm::dvdauthor1TotalProcessing(int, int Step, int Steps) {
    lblProgress->setText(QStringLiteral("Processing step %1 of %2.").arg(Step).arg(Steps));
    lblProgress->repaint();
}
