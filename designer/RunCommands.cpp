// The main window's run-time commands beyond playing the show: the one-time offer of the run's
// audit, the "Show Me" demonstration of a slide's transition, the launchers of the designer's
// dialogs and menus that act through the property tabs, and the window as the automation server
// sees it.

#include "designer/SlideshowDesign.h"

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
#include "player/SlidePrep.h"
#include "widgets/ListDrawGrid.h"
#include "widgets/ScreenCursor.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>

namespace {

const QString kProcess = QStringLiteral("PROCESS");
const QString kAuditQuery = QStringLiteral("AuditQuery");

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

// ---- The audit offer ----

// The offer leads to the audit window, so it is made only where that window can be opened; until
// then it waits for a later run.
void TSlideshowDesignForm::OfferAudit() {
    if (notBuilt_.contains(QStringLiteral("DisplayAuditResults1")))
        return;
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

// The audit results window is not part of the designer yet; its command stays disabled.
void TSlideshowDesignForm::DisplayAuditResults1Click() {}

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
    show.Play(0, true, false, false, 0, nullptr, services_.Player);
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
