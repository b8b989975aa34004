// The Video Center's side of making videos: the options its controls give, the job run from
// Create Videos, what the job tells shown in the dialog's labels, bar, status bar, preview and
// lists, Stop, and the controls locked while a job works.

#include "distribution/VideoCtrForm.h"

#include "base/MessageService.h"
#include "distribution/TransFormUnit.h"
#include "distribution/VideoIni.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>
#include <climits>

void TVideoCtrForm::btnCreateVideosClick() {
    bool ticked = false;
    for (int i = 0; i < lbShowsToConvert->count() && !ticked; ++i)
        ticked = lbShowsToConvert->item(i)->checkState() == Qt::Checked;
    if (!ticked)
        return; // nothing to make, so nothing to call complete
    CreateCheckedVideos(false);
    if (btnStop->isEnabled())
        MessageDlg(QStringLiteral("Done"), QStringLiteral("Video generation is complete."), mtInformation,
                   {mbOK});
    btnStop->setEnabled(false);
    UnlockControls();
}

void TVideoCtrForm::CreateCheckedVideos(bool tick) {
    LockControls();
    TVideoJob job(videoOptions(checkedShows()), jobReport(tick));
    videoJob_ = &job;
    job.CreateCheckedVideos();
    videoJob_ = nullptr;
}

void TVideoCtrForm::GenerateAVideo(int index, TVideoRecord& record) {
    TVideoJob job(videoOptions({ItemShowPath(lbShowsToConvert->item(index))}), jobReport(false));
    videoJob_ = &job;
    job.GenerateAVideo(0, record);
    videoJob_ = nullptr;
}

QStringList TVideoCtrForm::checkedShows() const {
    QStringList shows;
    for (int i = lbShowsToConvert->count() - 1; i >= 0; --i) {
        const QListWidgetItem* item = lbShowsToConvert->item(i);
        if (item->checkState() == Qt::Checked)
            shows.append(ItemShowPath(item));
    }
    return shows;
}

TVideoJobOptions TVideoCtrForm::videoOptions(const QStringList& shows) const {
    TVideoJobOptions options;
    options.Mode = CurrentMode();
    options.Format = rgVideoFormatItems->checkedId();
    if (!mpeg_ && cbCodecs->currentIndex() >= 0)
        options.Codec = cbCodecs->currentData().toInt();
    options.CloseGOP = cbxCloseGOP->isChecked();
    options.ScreenSize = screen_;
    options.Folder = ShowsFolder() + QLatin1Char('/') + modeFolder_;
    options.Shows = shows;
    return options;
}

TVideoJobReport TVideoCtrForm::jobReport(bool tick) {
    TVideoJobReport report;
    report.Activity = [this](const QString& text) {
        lblActivity->setText(text);
        lblActivity->repaint();
    };
    // Status texts break lines at "\r"; labels at "\n".
    report.Status = [this](const QString& text) {
        lblProgress->setText(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    };
    // The generator gives the bar the range of each step, none while it makes the sound (a busy
    // bar).
    report.Progress = [this](std::int64_t position, std::int64_t maximum) {
        ProgressBar1->setRange(0, int(std::clamp<std::int64_t>(maximum, 0, INT_MAX)));
        ProgressBar1->setValue(int(std::clamp<std::int64_t>(position, 0, INT_MAX)));
    };
    report.Elapsed = [this](const QString& text) {
        if (text.isEmpty())
            StatusBar1->clearMessage();
        else
            StatusBar1->showMessage(text);
    };
    // Turning the event loop at every step keeps the dialog painting and lets Stop in.
    report.Working = [] { QCoreApplication::processEvents(); };
    report.Stoppable = [this](bool stoppable) { btnStop->setEnabled(stoppable); };
    // The preview's panel takes its room before the generator measures it; the idle dialog
    // gives that room to the lists.
    report.Making = [this](bool making) {
        if (making) {
            Panel2->show();
            layout()->activate();
            return;
        }
        SlideCanvas->clear();
        SlideCanvas->hide();
        Panel2->hide();
    };
    report.PreviewStart = [this](QSize showSize) { return PlaceVideoPreview(*SlideCanvas, showSize); };
    report.Preview = [this](const QImage& frame) {
        if (frame.isNull())
            SlideCanvas->hide();
        else
            SlideCanvas->setPixmap(QPixmap::fromImage(frame));
    };
    report.Generator = [this](TTransitionForm& generator) {
        if (services_.PrepareGenerator)
            services_.PrepareGenerator(generator);
        setFocus();
    };
    report.VideoDone = [this, tick](int, const TVideoRecord& record, bool made) {
        for (int i = 0; i < lbShowsToConvert->count(); ++i) {
            QListWidgetItem* item = lbShowsToConvert->item(i);
            if (ItemShowPath(item) == record.ShowPath) {
                const QSignalBlocker block(lbShowsToConvert);
                item->setCheckState(Qt::Unchecked);
                break;
            }
        }
        if (!made)
            return;
        auto listed = std::make_unique<TVideoRecord>(record);
        listed->Selected = tick;
        const int index = catalogue_->Add(std::move(listed));
        AddToLbAvailable(catalogue_->Item(index));
    };
    report.Message = [](const TMessageRequest& notice) {
        MessageDlg(notice.Caption, notice.Text, notice.Type, notice.Buttons, notice.DefaultButton);
    };
    report.Ask = [](TVideoJobQuestion, const TMessageRequest& box) {
        return MessageDlg(box.Caption, box.Text, box.Type, box.Buttons, box.DefaultButton);
    };
    return report;
}

void TVideoCtrForm::btnStopClick() {
    if (!Generating() && !BuildingDvd())
        return;
    if (MessageDlg(QStringLiteral(" "), QStringLiteral("Are you sure you want to quit?"), mtConfirmation,
                   {mbYes, mbNo}, mbYes) != mrYes)
        return;
    stopWork();
}

void TVideoCtrForm::stopWork() {
    btnStop->setEnabled(false);
    if (videoJob_)
        videoJob_->Stop();
    if (discJob_)
        discJob_->Stop();
}

void TVideoCtrForm::LockControls() {
    for (QWidget* w : std::initializer_list<QWidget*>{
             btnCreateVideos, btnBurn, btnTestBurn, btnCancel, cbOutputFormat, cbCodecs, cbxCloseGOP,
             cbBurnMode, edDiscLabel, rgVideoFormat, btnRegenerate, btnDeleteVideo, btnAddSlideShow,
             lbAvailable, lbShowsToConvert})
        w->setEnabled(false);
    btnStop->setEnabled(true);
    resetProgressBar();
}

void TVideoCtrForm::UnlockControls() {
    for (QWidget* w : std::initializer_list<QWidget*>{btnCancel, cbOutputFormat, cbCodecs, cbxCloseGOP,
                                                      cbBurnMode, edDiscLabel, rgVideoFormat, btnAddSlideShow,
                                                      lbAvailable, lbShowsToConvert})
        w->setEnabled(true);
    SlideCanvas->hide();
    lbAvailableClickCheck();
    lbShowsToConvertClickCheck();
    lbAvailableClick();
    lblActivity->clear();
    lblProgress->clear();
    StatusBar1->clearMessage();
}

// A job starts on an empty 0 to 100 bar; one that is done leaves it full, one that is stopped or
// fails leaves it empty.
void TVideoCtrForm::resetProgressBar() {
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
}
