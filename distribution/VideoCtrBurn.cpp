// The Video Center's video-disc burn: the disc label question, then the burn job
// (VideoDiscJob.h) with the options the dialog's controls and lists give, its progress shown and
// its questions answered by the dialog; the DVD menu's buttons.

#include "distribution/VideoCtrForm.h"

#include "base/MessageService.h"
#include "base/ProgramTitle.h"
#include "distribution/CDWrite.h"
#include "distribution/VideoIni.h"
#include "distribution/WriterChoice.h"
#include "model/StoredPath.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

QList<TMenuButtonEdges> TVideoCtrForm::MenuButtons(int count) const {
    return VideoDiscMenuButtons(frameSize_, MaxDiscItems(), count);
}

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
constexpr int kWriterItemRole = Qt::UserRole;
constexpr int kAddressRole = Qt::UserRole + 1;

} // namespace

// The writer the settings name (as the burn's writer is made from them, TCDWrite::FromSettings),
// the image file named with the files a burn of the current mode writes there.
void TVideoCtrForm::fillWriterChoice() {
    const QSignalBlocker quiet(cbWriter);
    cbWriter->clear();
    const QString address = TCDWrite::StoredDriveAddress(TSettings());
    const bool image = WriterChoice::IsImageAddress(address);
    cbWriter->addItem(QStringLiteral("CD/DVD writer"));
    cbWriter->setItemData(0, wiDrive, kWriterItemRole);
    cbWriter->setItemData(0, image ? QString() : address, kAddressRole);
    if (image) {
        cbWriter->addItem(WriterChoice::ImageItemText(address, !IsDvdVideoMode(CurrentMode())));
        cbWriter->setItemData(1, wiImage, kWriterItemRole);
        cbWriter->setItemData(1, address, kAddressRole);
        cbWriter->setItemData(1, address.mid(6), Qt::ToolTipRole);
    }
    cbWriter->addItem(WriterChoice::ImageFileItem());
    cbWriter->setItemData(cbWriter->count() - 1, wiChooseImage, kWriterItemRole);
    cbWriter->setCurrentIndex(image ? 1 : 0);
}

void TVideoCtrForm::cbWriterChange(int index) {
    QString address = cbWriter->itemData(index, kAddressRole).toString();
    if (cbWriter->itemData(index, kWriterItemRole).toInt() == wiChooseImage) {
        const QString label = edDiscLabel->text().trimmed();
        const QString suggested =
            QDir(documentsFolder_)
                .filePath((IsBareFileName(label) ? label : QStringLiteral("Disc")) + QStringLiteral(".iso"));
        const bool videoCd = !IsDvdVideoMode(CurrentMode());
        // Never a video of the disc or its thumbnail, a file of the program, or no regular file.
        address = WriterChoice::ChooseImageFile(this, TCDWrite::StoredDriveAddress(TSettings()), suggested,
                                                [this, videoCd](const QString& chosen) {
                                                    return TCDWrite::ImageTargetRefusal(
                                                        chosen, QString(), discInputs(), videoCd);
                                                });
        if (address.isEmpty()) {
            fillWriterChoice(); // back to the writer in use
            return;
        }
    }
    TSettings settings;
    TCDWrite::StoreDriveAddress(settings, address);
    fillWriterChoice();
}

QList<TKeptFiles> TVideoCtrForm::discInputs() const {
    return VideoDiscInputs(tickedVideoPaths());
}

void TVideoCtrForm::btnBurnClick() {
    const QObject* button = sender();
    burn(button && button->property("tag").toInt() == 1);
}

void TVideoCtrForm::burn(bool test) {
    if (edDiscLabel->text().trimmed().isEmpty() &&
        MessageDlg(kProgramTitle, QStringLiteral("Would you like to specify a disc label?"), mtConfirmation,
                   {mbYes, mbNo}) == mrYes) {
        edDiscLabel->setFocus();
        return;
    }
    LockControls();
    TVideoDiscOptions options;
    // The ticked shows' videos are made first, ticked for the disc.
    options.Making = videoOptions(checkedShows());
    options.Videos = tickedVideoPaths();
    options.Test = test;
    options.Label = edDiscLabel->text().trimmed();
    options.BurnMode = cbBurnMode->currentIndex();
    TVideoDiscJob job(options, jobReport(true));
    job.MakeWriter = services_.MakeWriter;
    job.BurnDisc = services_.BurnDisc;
    discJob_ = &job;
    const bool burned = job.Burn();
    discJob_ = nullptr;
    btnStop->setEnabled(false);
    if (!burned)
        resetProgressBar();
    UnlockControls();
}

bool TVideoCtrForm::AskForCD(bool test) {
    return discJob_ && discJob_->AskForCD(test);
}
