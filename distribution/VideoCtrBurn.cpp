// The Video Center's video-disc burn: the disc label question, then the burn job
// (VideoDiscJob.h) with the options the dialog's controls and lists give, its progress shown and
// its questions answered by the dialog; the DVD menu's buttons.

#include "distribution/VideoCtrForm.h"

#include "base/MessageService.h"
#include "base/ProgramTitle.h"
#include "distribution/CDWrite.h"
#include "distribution/VideoIni.h"

#include <QComboBox>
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
