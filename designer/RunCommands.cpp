// The main window's run-time commands beyond playing the show: the one-time offer of the run's
// audit, the "Show Me" demonstration of a slide's transition, the launchers of the designer's
// dialogs and menus that act through the property tabs, and the window as the automation server
// sees it.

#include "designer/SlideshowDesign.h"

#include "designer/AuditDisplayForm.h"
#include "designer/JPEGCompressionForm.h"
#include "designer/PropertyTabs.h"
#include "designer/SlidePreviewBackgroundForm.h"
#include "designer/SlideShowOLE.h"
#include "designer/SlideTransition.h"
#include "designer/SoundSyncForm.h"
#include "designer/StyleSheetForm.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/TransitionUnit.h"
#include "pictures/LoadPictureUnit.h"
#include "player/SlidePrep.h"
#include "widgets/ListDrawGrid.h"
#include "widgets/ScreenCursor.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>

#include <utility>

namespace {

const QString kProcess = QStringLiteral("PROCESS");
const QString kAuditQuery = QStringLiteral("AuditQuery");
// The picture kind of JPEG files ("jpg", "jpeg", "jpe"; not "jif").
constexpr int kJpegKind = 3;

} // namespace

// What the automation server asks of the window, passed on to the window's own commands.
class TDesignerAutomation final : public TAutomationTarget {
public:
    explicit TDesignerAutomation(TSlideshowDesignForm& form) : form_(form) {}

    void AddSlideFromFile(const QString& FileName) override { form_.automationAddSlide(FileName); }
    bool RunShowFile(const QString& FileName) override { return form_.RunShowFile(FileName); }
    void ShowDesignForm() override { form_.ShowDesignForm(); }
    void QuerySaveChangesWithoutCancel() override { form_.QuerySaveChangesWithoutCancel(); }
    qint32 ControllerWindow() const override { return form_.ControllerWindow(); }
    void SetControllerWindow(qint32 Handle) override { form_.SetControllerWindow(Handle); }

private:
    TSlideshowDesignForm& form_;
};

void TSlideshowDesignForm::connectRunCommands() {
    automation_ = std::make_unique<TDesignerAutomation>(*this);

    for (const char* name : {"btnShowTransition", "btnShowTransition2"})
        connect(findChild<QAbstractButton*>(QLatin1String(name)), &QAbstractButton::clicked, this,
                &TSlideshowDesignForm::btnShowTransitionClick);
    const struct {
        const char* name;
        void (TSlideshowDesignForm::*handler)();
    } items[] = {
        {"StyleSheet1", &TSlideshowDesignForm::StyleSheet1Click},
        {"DisplayAuditResults1", &TSlideshowDesignForm::DisplayAuditResults1Click},
        {"JPEGCompression2", &TSlideshowDesignForm::JPEGCompression2Click},
        {"SyncForeSound1", &TSlideshowDesignForm::SyncForeSound1Click},
        {"SyncForeSound2", &TSlideshowDesignForm::SyncForeSound1Click},
        {"SyncBackSound1", &TSlideshowDesignForm::SyncBackSound1Click},
        {"SyncBackSound2", &TSlideshowDesignForm::SyncBackSound1Click},
    };
    for (const auto& item : items)
        connect(findChild<QAction*>(QLatin1String(item.name)), &QAction::triggered, this, item.handler);

    // The caption effects of the Edit menu and of the grid's popup.
    const struct {
        const char* names[2];
        void (TPropertyTabs::*handler)();
    } effects[] = {
        {{"CaptionFont1", "CaptionFont2"}, &TPropertyTabs::CaptionFont1Click},
        {{"CaptionColor1", "CaptionColor2"}, &TPropertyTabs::CaptionColor1Click},
        {{"CaptionMatchBackground1", "CaptionMatchBackground2"},
         &TPropertyTabs::CaptionMatchBackground1Click},
    };
    for (const auto& effect : effects)
        for (const char* name : effect.names)
            connect(findChild<QAction*>(QLatin1String(name)), &QAction::triggered, PageControl1,
                    effect.handler);

    // "Apply Style Sheet..." of the Edit menu and of the popup: the part each item applies.
    const struct {
        const char* name;
        TStyleSheetOptions part;
    } parts[] = {
        {"miTransition", ssTransition},
        {"pmTransition", ssTransition},
        {"miBackground", ssBackground},
        {"pmBackground", ssBackground},
        {"miCaptionFont", ssCaptionFont},
        {"pmCaptionFont", ssCaptionFont},
        {"miCaptionJustification", ssCaptionJustification},
        {"pmCaptionJustification", ssCaptionJustification},
        {"miCaptionBorder", ssCaptionBorder},
        {"pmCaptionBorder", ssCaptionBorder},
        {"miCaptionBackground", ssCaptionBackground},
        {"pmCaptionBackground", ssCaptionBackground},
        {"miDuration", ssDuration},
        {"pmDuration", ssDuration},
        {"pmImageBorder", ssImageBorder},
    };
    for (const auto& item : parts) {
        const int part = item.part;
        connect(findChild<QAction*>(QLatin1String(item.name)), &QAction::triggered, PageControl1,
                [this, part] { PageControl1->ApplyStyleSheetPart(part); });
    }
}

// ---- The audit offer and the audit window ----

// The question comes once for a user, after the first run ever, whatever the answer.
void TSlideshowDesignForm::OfferAudit() {
    if (!services_.Settings.RegReadBool(kProcess, kAuditQuery, false)) {
        const QString text = QStringLiteral("Would you like to see the audit of your show's run?") +
                             QStringLiteral("\r") +
                             QStringLiteral("In the future, you can view the audit from the ") +
                             QLatin1Char('"') + QStringLiteral("Display Audit Results") + QLatin1Char('"') +
                             QStringLiteral(" command on the Run menu.");
        if (MessageDlg(QStringLiteral("Display Audit?"), text, mtConfirmation, {mbYes, mbNo}, mbYes) == mrYes)
            DisplayAuditResults1Click();
    }
    services_.Settings.RegWriteBool(kProcess, kAuditQuery, true);
}

void TSlideshowDesignForm::DisplayAuditResults1Click() {
    closeAuditWindow();
    if (!Show)
        return;
    auto* window = new TAuditDisplayForm(Show.get(), [this](int index) { selectSlideFromAudit(index); });
    auditForm_ = window;
    connect(window, &TAuditDisplayForm::Released, this, [this, window] {
        if (auditForm_ == window)
            auditForm_ = nullptr;
    });
    window->show();
}

void TSlideshowDesignForm::closeAuditWindow() {
    delete std::exchange(auditForm_, nullptr);
}

// The lines do not follow later edits of the show: a line whose slide has gone selects nothing.
void TSlideshowDesignForm::selectSlideFromAudit(int index) {
    if (!Show || index < 0 || index >= Show->Slides().Count())
        return;
    TDrawGridStringList& items = ImageListBox->Items();
    for (int i = 0; i < items.Count(); ++i)
        items.SetSelected(i, false);
    items.SetSelected(index, true);
    ImageListBoxClick();
    ImageListBox->MakeItemVisible(index);
}

// ---- "Show Me" ----

void TSlideshowDesignForm::btnShowTransitionClick() {
    if (!Show)
        return;
    const TSlide* slide = Show->Slides().Slide(ImageListBox->FirstSelected());
    if (!slide)
        return;
    const QString name = PageControl1->findChild<QComboBox*>(QStringLiteral("cbTransition"))->currentText();
    if (services_.DemonstrateSlide)
        services_.DemonstrateSlide(*slide, Show->StyleSheet, name);
    else
        DemonstrateSlideTransition(*slide, Show->StyleSheet, name);
}

// ---- Launchers ----

// The dialog writes the style sheet itself; the grid and the pages show the result, OK or not.
void TSlideshowDesignForm::StyleSheet1Click() {
    if (!Show)
        return;
    EditStyleSheetDialog(this, *Show,
                         [](QWidget*, const QString& name, TTransition& transition,
                            const std::vector<std::uint8_t>& randomSet) {
                             DemonstrateTransition(transition, name, randomSet);
                         });
    ImageListBox->viewport()->update();
    ImageListBoxClick();
}

bool TSlideshowDesignForm::EditCaption(TSlideCaption& Caption) {
    return PageControl1->EditCaption(Caption);
}

void TSlideshowDesignForm::btnPreviewClick() {
    if (!Show)
        return;
    const TSlide* slide = Show->Slides().Slide(ImageListBox->FirstSelected());
    if (!slide || slide->Spacer)
        return;
    TArrangeServices services;
    services.EditCaption = [this](QWidget* parent, TSlideCaption& caption) {
        return PageControl1->EditCaption(caption, parent);
    };
    services.ChangeBackground = [this](QWidget* parent, TColor color) {
        return PageControl1->ChangeBackground(color, parent);
    };
    services.SetCenter = [this](bool center) { PageControl1->SetCenter(center); };
    services.ShowBackgroundColor = [this](TColor color) { PageControl1->ShowBackgroundColor(color); };
    ArrangeSlide(this, *Show, ImageListBox->FirstSelected(), services);
    SetScreenCursor(crDefault);
    ImageListBox->viewport()->update();
    ImageListBoxClick();
}

void TSlideshowDesignForm::ImageListBoxDblClick() {
    if (ImageListBox->SelectedCount() > 0)
        btnPreviewClick();
}

void TSlideshowDesignForm::ImageListBoxKeyDown(int& Key) {
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && ImageListBox->SelectedCount() > 0)
        btnPreviewClick();
}

// The dialog edits a copy of the whole show; on OK that copy replaces every slide of the open
// show, so the grid is redrawn and the selection is put back on the same slides.
void TSlideshowDesignForm::SynchronizeSound(int Track) {
    if (!Show || (Track != 0 && Track != 1))
        return;
    const int first = ImageListBox->FirstSelected();
    const TSlide* slide = Show->Slides().Slide(first);
    if (!slide)
        return;
    TSoundSyncForm form(this, services_.Player ? services_.Player->Clock : nullptr);
    form.WorkShow().AssignShow(*Show, true);
    form.SetStartIndex(first);
    form.SetTrack(Track == 0 ? slide->TrackA : slide->TrackB);
    if (form.exec() != QDialog::Accepted)
        return;

    const QList<int> selected = selectedIndexes();
    ImageListBox->Items().LockRepaint();
    Show->AssignShow(form.WorkShow(), true);
    Show->Modified = true;
    for (int index : selected)
        ImageListBox->Items().SetSelected(index, true);
    ImageListBox->Items().UnlockRepaint();
    ImageListBoxClick();
}

// The selected slides whose picture is a JPEG file ("jif" and the others of the kind's list do
// not count). OK refreshes the pages and marks the show changed; so does a run that ended early,
// since the slides before that point show their new files.
void TSlideshowDesignForm::JPEGCompression2Click() {
    if (!Show)
        return;
    QList<TSlide*> slides;
    QStringList before;
    for (int index : selectedIndexes()) {
        TSlide* slide = Show->Slides().Slide(index);
        int kind = -1;
        if (!slide->FileName.isEmpty() && IsPictureFileExt(slide->FileName, kind) && kind == kJpegKind) {
            slides.append(slide);
            before.append(slide->FileName);
        }
    }
    if (!slides.isEmpty()) {
        TJPEGCompressionForm form(this, services_.Settings);
        form.SetSlides(slides);
        bool changed = form.exec() == QDialog::Accepted;
        for (qsizetype i = 0; i < slides.size(); ++i)
            changed = changed || slides[i]->FileName != before[i];
        if (changed) {
            ImageListBoxClick();
            Show->Modified = true;
        }
    }
    UpdateControlStates();
}

// ---- The automation server's window ----

TAutomationTarget& TSlideshowDesignForm::AutomationTarget() {
    return *automation_;
}

void TSlideshowDesignForm::automationAddSlide(const QString& FileName) {
    AddSlideFromFile(FileName);
}

// The run uses a show of its own: the open show and its selection stay as they are.
bool TSlideshowDesignForm::RunShowFile(const QString& FileName) {
    TSlideShow show;
    if (!show.LoadFromFile(FileName))
        return false;
    const TPlayerServices player = playerServices();
    show.Play(0, true, false, false, 0, nullptr, &player);
    return true;
}

void TSlideshowDesignForm::ShowDesignForm() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    setEnabled(true);
    show();
    raise();
    activateWindow();
}

void TSlideshowDesignForm::QuerySaveChangesWithoutCancel() {
    QuerySaveChanges(false);
}
