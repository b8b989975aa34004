/*
 * A full-screen editor in which one slide's picture and captions are arranged by dragging their
 * panels over the slide's background. When a crop is in use, the earlier slides that stay visible
 * are shown as well. ArrangeSlide makes a working copy of the slide with the style sheet applied
 * and runs the dialog modally. It copies the working slide back only when the dialog ends Accepted
 * and the slide still exists. Each panel is recorded in panels_ with its slide and an Editable
 * flag; the panels of earlier slides show copies held in copies_. The context menus' commands set
 * changed_, and closing() writes every panel's geometry back into its slide or caption and picks
 * Accepted or Rejected from changed_.
 */
#include "designer/SlidePreviewBackgroundForm.h"

#include "base/ColorToRGB.h"
#include "base/MessageService.h"
#include "base/ProgramTitle.h"
#include "compose/CaptionDraw.h"
#include "designer/SlideshowDesign.h"
#include "model/FontDesc.h"
#include "model/LMVL_Common.h"
#include "model/Slide.h"
#include "model/SlideCaption.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/StyleSheet.h"
#include "pictures/LoadPictureUnit.h"
#include "widgets/MenuMnemonics.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kHelpLine1 =
    QStringLiteral("             Alt+F4=Save Changes    Shift+F10=Menu    Esc=Cancel    F1=Help");
const QString kHelpLine2 = QStringLiteral(
    "             Drag borders to resize windows    Drag windows to reposition    F6=Switch Windows");
constexpr TColor clBlue = 0xFF0000; // 0x00BBGGRR

// The same font sizes the band, paints its lines and is the dialog's own font, so the band holds
// exactly the two help lines.
QFont helpFont() {
    return QFont(QStringLiteral("Courier New"), 8);
}

// Values outside the 16-bit range saturate instead of wrapping: 40000 gives 32767 and -40000 gives
// -32768.
std::int16_t toInt16(int value) {
    return static_cast<std::int16_t>(std::clamp<int>(value, std::numeric_limits<std::int16_t>::min(),
                                                     std::numeric_limits<std::int16_t>::max()));
}

// NaN or infinity gives 0, and the clamp keeps the cast to int defined. trunc rounds toward zero,
// so 299.9 gives 299 and -2.5 gives -2.
int truncated(double value) {
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(value), -1.0e9, 1.0e9));
}

// TRect's Right and Bottom lie one past the last pixel, while QRect's two-point form takes
// inclusive corners. TRect{10, 20, 110, 70} becomes a 100 by 50 rectangle at (10, 20).
QRect rectOf(const TRect& r) {
    return {QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)};
}

// The width of the caption's text drawn on one line in its font.
int oneLineWidth(const TSlideCaption& caption) {
    // closing() uses this to stop a short caption's stored width from exceeding its text.
    return QFontMetrics(ToQFont(caption.Font)).horizontalAdvance(caption.DisplayText());
}

// Each failure path in loadPicture reports through here: a beep, then a modal error box with a
// single OK.
void showLoadError(const QString& text) {
    QApplication::beep();
    MessageDlg(QStringLiteral("Error"), text, mtError, {mbOK});
}

// The band's height: two lines of the help font.
int helpBandHeight() {
    // For a font 13 pixels high the band is 26 pixels high.
    return 2 * QFontMetrics(helpFont()).height();
}

// The blue band with the two help lines in white.
class THelpBand final : public QWidget {
public:
    // Clicks pass through the band to the panels beneath it, and without focus it never takes the
    // editor's keys. It can mark its paints opaque because paintEvent fills its whole rectangle.
    explicit THelpBand(QWidget* editor) : QWidget(editor) {
        setObjectName(QStringLiteral("HelpBand"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.fillRect(rect(), toQColor(clBlue));
        const QFont font = helpFont();
        const QFontMetrics metrics(font);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // The first baseline sits at the ascent, so the first line's top touches the band's top
        // edge; the second line is one font height lower.
        painter.drawText(QPoint(0, metrics.ascent()), kHelpLine1);
        painter.drawText(QPoint(0, metrics.height() + metrics.ascent()), kHelpLine2);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------

TSlidePreviewBackgroundForm::TSlidePreviewBackgroundForm(QWidget* owner, TSlideShow* show,
                                                         TArrangeServices services)
    : QDialog(owner), show_(show ? TWeakRef<TSlideShow>(show, show->Lifetime()) : TWeakRef<TSlideShow>()),
      services_(std::move(services)) {
    setObjectName(QStringLiteral("SlidePreviewBackgroundForm"));
    setWindowTitle(QStringLiteral("Arrange the Slide"));
    // It starts frameless and windowed; setVisible makes it full screen on its first show.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setProperty("HelpContext", kHelpContext);
    setFont(helpFont());
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Black until FormShow takes the working slide's background colour.
    setEditorColor(clBlack);
    // The size the window has until it is shown over the whole screen.
    const QSize design = show ? show->CurrentSize : QSize();
    resize(FitToAspect(design, QRect(QPoint(0, 0), ScreenSize())).size());

    // Resizing the crop shape counts as a change. The event filter sends its key presses to
    // editorKey and keeps the help band above it when its stacking changes.
    CropRect = new TCropShape(this);
    CropRect->OnResized = [this] { changed_ = true; };
    CropRect->installEventFilter(this);
    // The band is created after the crop shape, so childEvent and eventFilter test HelpBand for
    // null: children are added before this line runs.
    HelpBand = new THelpBand(this);
    buildMenus();
    CycleSharedMnemonicsIn(*this);
}

// closed_ is set first, so that arrangementChanged calls made while the panels are deleted no
// longer mark a change. The panels point at slides inside copies_, so they are deleted before
// those copies are released.
TSlidePreviewBackgroundForm::~TSlidePreviewBackgroundForm() {
    closed_ = true;
    for (TPanelEntry& entry : panels_)
        delete entry.Panel;
    panels_.clear();
    // Arranging an earlier slide's panels arranges that slide.
    if (changed_) {
        // Only when changed_ survived to the end: closeWithoutSaving clears it, so leaving without
        // saving leaves the earlier slides as they were. A copy whose slide was freed meanwhile is
        // skipped through the weak reference.
        for (TEarlierCopy& pair : copies_)
            if (TSlide* earlier = pair.Earlier.Get())
                earlier->CopySlide(*pair.Copy, true, true, false);
    }
    copies_.clear();
}

QSize TSlidePreviewBackgroundForm::ScreenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, for example when running without a display, 1024 by 768 stands in.
    return screen ? screen->size() : QSize(1024, 768);
}

QCursor TSlidePreviewBackgroundForm::EyedropperCursor() {
    // A pipette from the tip at the bottom left to the bulb at the top right, white-edged so
    // that it shows on dark pictures too.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 5-pixel white stroke under a 3-pixel black one leaves a 1-pixel white edge on each side of
    // the stem.
    painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(2.5, 29.5), QPointF(19.5, 12.5));
    painter.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(2.5, 29.5), QPointF(19.5, 12.5));
    painter.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
    // The short crossing stroke near the top of the stem.
    painter.drawLine(QPointF(15.5, 10.5), QPointF(21.5, 16.5));
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::black);
    painter.drawEllipse(QPointF(24.5, 7.5), 5.5, 5.5);
    painter.end();
    // The hot spot (1, 30) lies at the tip, so the sampled pixel is the one under the tip.
    return QCursor(pixmap, 1, 30);
}

// ---- Menus ----

QAction* TSlidePreviewBackgroundForm::addItem(QMenu* menu, const QString& text,
                                              void (TSlidePreviewBackgroundForm::*handler)()) {
    // Triggering the action calls the member handler on this dialog. The action is returned so
    // that callers can keep the ones they check, hide or disable when a menu opens.
    QAction* action = menu->addAction(text);
    connect(action, &QAction::triggered, this, handler);
    return action;
}

// Every menu ends with the same two ways out.
void TSlidePreviewBackgroundForm::addClosingItems(QMenu* menu) {
    menu->addSeparator();
    addItem(menu, QStringLiteral("Exit and &Save"), &TSlidePreviewBackgroundForm::ExitAndSaveClick);
    addItem(menu, QStringLiteral("Exit &Without Saving"),
            &TSlidePreviewBackgroundForm::ExitWithoutSavingClick);
}

void TSlidePreviewBackgroundForm::buildMenus() {
    using F = TSlidePreviewBackgroundForm;
    // The menus are children of the dialog and go with it. Each one's aboutToShow slot brings its
    // items up to date just before it opens.
    pmBackground = new QMenu(this);
    pmBackground->setObjectName(QStringLiteral("pmBackground"));
    ChangeBackgroundColor1 =
        addItem(pmBackground, QStringLiteral("Change background color"), &F::ChangeBackgroundColorClick);
    addItem(pmBackground, QStringLiteral("&Add a Caption"), &F::AddCaptionClick);
    CropSlide1 = addItem(pmBackground, QStringLiteral("&Crop Slide"), &F::CropSlideClick);
    CropSlide1->setCheckable(true);
    addClosingItems(pmBackground);
    connect(pmBackground, &QMenu::aboutToShow, this, &F::pmBackgroundPopup);

    pmImage = new QMenu(this);
    pmImage->setObjectName(QStringLiteral("pmImage"));
    addItem(pmImage, QStringLiteral("&Center the Image"), &F::CenterImageClick);
    addItem(pmImage, QStringLiteral("Restore Proportional &Width"), &F::RestoreProportionalWidthClick);
    addItem(pmImage, QStringLiteral("Restore Proportional &Height"), &F::RestoreProportionalHeightClick);
    addItem(pmImage, QStringLiteral("Restore Original &Dimensions"), &F::RestoreOriginalDimensionsClick);
    addItem(pmImage, QStringLiteral("&Fill Screen"), &F::FillScreenClick);
    MatchBackgroundToPixel1 =
        addItem(pmImage, QStringLiteral("Match Background to Pixel"), &F::MatchBackgroundToPixelClick);
    CropToImage1 = addItem(pmImage, QStringLiteral("Cro&p to Image"), &F::CropToImageClick);
    CropToImage1->setCheckable(true);
    addClosingItems(pmImage);
    connect(pmImage, &QMenu::aboutToShow, this, &F::pmImagePopup);

    pmCaption = new QMenu(this);
    pmCaption->setObjectName(QStringLiteral("pmCaption"));
    addItem(pmCaption, QStringLiteral("Edit the Caption"), &F::EditCaptionClick);
    addItem(pmCaption, QStringLiteral("&Match Background"), &F::MatchBackgroundClick);
    CropToCaption1 = addItem(pmCaption, QStringLiteral("&Crop to caption"), &F::CropToCaptionClick);
    CropToCaption1->setCheckable(true);
    addClosingItems(pmCaption);
    connect(pmCaption, &QMenu::aboutToShow, this, &F::pmCaptionPopup);
}

void TSlidePreviewBackgroundForm::pmBackgroundPopup() {
    // The item's tick tracks whether the crop shape is showing.
    CropSlide1->setChecked(!CropRect->isHidden());
    // A style sheet that sets the background takes the colour out of the editor's hands.
    ChangeBackgroundColor1->setEnabled(slide_ && !slide_->Style_Sheet_Options.Contains(ssBackground));
}

void TSlidePreviewBackgroundForm::pmImagePopup() {
    // The eyedropper and the picture crop belong to the working slide's own picture.
    const bool own = isWorkingImagePanel(popupPanel_);
    MatchBackgroundToPixel1->setVisible(own);
    CropToImage1->setVisible(own);
    MatchBackgroundToPixel1->setEnabled(slide_ && !slide_->Style_Sheet_Options.Contains(ssBackground));
    CropToImage1->setChecked(slide_ && slide_->CropToImage);
}

void TSlidePreviewBackgroundForm::pmCaptionPopup() {
    // popupPanel_ was set by eventFilter when the context-menu event passed through, before this
    // menu opened.
    const TPanelEntry* entry = entryOf(popupPanel_);
    const auto* panel = qobject_cast<const TSlideCaptionPreviewForm*>(popupPanel_);
    // Only a caption of the working slide can crop the slide; captions of earlier slides hide the
    // item.
    CropToCaption1->setVisible(entry && entry->Editable);
    CropToCaption1->setChecked(panel && panel->Caption() && panel->Caption()->CropToCaption);
}

// ---- Showing ----

void TSlidePreviewBackgroundForm::setVisible(bool visible) {
    // The geometry is set before the first show so that the panels' coordinates are screen
    // coordinates. Later shows skip this and FormShow.
    if (visible && !shown_) {
        // The editor covers the screen: the panels' places are places on the screen.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            setGeometry(screen->geometry());
        setWindowState(windowState() | Qt::WindowFullScreen);
    }
    QDialog::setVisible(visible);
    if (visible && !shown_) {
        shown_ = true;
        FormShow();
    }
}

void TSlidePreviewBackgroundForm::FormShow() {
    // FormShow needs a working slide; without one the editor stays empty.
    if (!slide_)
        return;
    // Remembered so that closing without saving can restore the show's Modified flag.
    modifiedAtOpen_ = Show() && Show()->Modified;
    setEditorColor(slide_->Background.Color);
    // The first entry stands for the background itself: it has no panel, and F6 reaches it to
    // deselect every panel.
    panels_.push_back({slide_, nullptr, true});
    AddImagePanel(*slide_, true);
    AddCaptionPanels(*slide_, true, slideNumber_);
    // A stored crop has Right above 0. Cropping to a caption shows no shape, but ShowCropShape
    // still brings in the earlier slides.
    if (slide_->ScreenCrop.Right > 0)
        ShowCropShape(rectOf(slide_->ScreenCrop), true);
    else if (slide_->IsCroppedToCaption())
        ShowCropShape(QRect(), false);
    // The last added panel starts current: a caption if there is one, otherwise the picture.
    // Background, picture and two captions give 4 entries and current_ 3; the background alone
    // gives 0.
    current_ = panels_.size() < 2 ? 0 : static_cast<int>(panels_.size()) - 1;
    if (TPreviewForm* panel = panels_[static_cast<std::size_t>(current_)].Panel) {
        panel->setFocus(Qt::OtherFocusReason);
        panel->Select();
    }
}

QImage TSlidePreviewBackgroundForm::loadPicture(const TSlide& slide) const {
    // The picture is cropped as it loads, using the slide's stored picture crop.
    const ::CropRect crop{slide.PictureCrop.Left, slide.PictureCrop.Top, slide.PictureCrop.Right,
                          slide.PictureCrop.Bottom};
    QImage picture;
    QString error;
    PictureLoadStatus status = PictureLoadStatus::NotLoaded;
    try {
        status = LoadPictureCropped(slide.FileName, picture, error, crop);
    } catch (const EFOpenError& e) {
        // The picture vanished or cannot be read: the slide is arranged without it.
        showLoadError(QString::fromStdString(e.what()));
        return {};
    }
    if (status == PictureLoadStatus::Failed) {
        showLoadError(error);
        return {};
    }
    if (status == PictureLoadStatus::NotLoaded) {
        // Content that no decoder recognised: as damaged as a picture that failed.
        showLoadError(kProgramTitle + QStringLiteral(" does not recognize the format of ") + slide.FileName);
        return {};
    }
    // Any other status, or a loaded but empty image, is dropped without a message.
    if (status != PictureLoadStatus::Loaded || picture.isNull())
        return {};
    // The picture is converted to 32-bit RGB before rotating. If rotation yields nothing, the
    // unrotated picture is kept.
    picture = picture.convertToFormat(QImage::Format_RGB32);
    const QImage turned = slide.RotatePicture(picture);
    return turned.isNull() ? picture : turned;
}

void TSlidePreviewBackgroundForm::addEntry(TSlide* slide, TPreviewForm* panel, bool editable) {
    panels_.push_back({slide, panel, editable});
    // Filtering the panel sends its key presses to editorKey and records it as popupPanel_ when
    // its menu opens.
    panel->installEventFilter(this);
}

void TSlidePreviewBackgroundForm::AddImagePanel(TSlide& slide, bool editable) {
    // A slide without a file has no picture panel, and neither does one whose picture failed to
    // load.
    if (slide.FileName.isEmpty())
        return;
    const QImage picture = loadPicture(slide);
    if (picture.isNull())
        return;
    auto* panel = new TImagePreviewForm(this);
    panel->setObjectName(QStringLiteral("ImagePreviewForm"));
    addEntry(&slide, panel, editable);
    panel->SetSlide(&slide);
    panel->SetShow(Show());
    panel->SetEditor(this);
    panel->SetPopupMenu(pmImage);
    panel->SetBitmap(picture);
    const TPlacement& place = slide.Placement;
    panel->SetBounds(place.Left, place.Top, place.Width, place.Height);
    panel->show();
    // A picture placed wholly off the screen could never be taken again: it comes back centred.
    const QSize screen = ScreenSize();
    const QRect bounds = panel->geometry();
    // For example, on a 1920-pixel-wide screen a panel at x = 2000 or with right edge at 0 is
    // recentred. CenterPanel also sets changed_.
    if (bounds.x() >= screen.width() || bounds.x() + bounds.width() <= 0 || bounds.y() >= screen.height() ||
        bounds.y() + bounds.height() <= 0)
        slide.Center = true;
    if (slide.Center)
        CenterPanel(*panel);
    panel->raise();
    panel->setFocus(Qt::OtherFocusReason);
}

TSlideCaptionPreviewForm* TSlidePreviewBackgroundForm::addCaptionPanel(TSlide& slide, TSlideCaption& caption,
                                                                       bool editable, int slideNumber) {
    // The height passed is the panel's own; the caption's rules decide the final size.
    auto* panel = new TSlideCaptionPreviewForm(this);
    panel->setObjectName(QStringLiteral("SlideCaptionPreviewForm"));
    addEntry(&slide, panel, editable);
    panel->SetSlide(&slide);
    panel->SetEditor(this);
    panel->SetSlideNumber(slideNumber);
    panel->SetShow(Show());
    panel->SetCaption(&caption);
    panel->SetPopupMenu(pmCaption);
    // The panel then places and sizes itself by the caption's rules and text.
    panel->SetBounds(caption.CaptionLeft, caption.CaptionTop, caption.CaptionWidth, panel->height());
    panel->show();
    panel->raise();
    panel->setFocus(Qt::OtherFocusReason);
    return panel;
}

void TSlidePreviewBackgroundForm::AddCaptionPanels(TSlide& slide, bool editable, int slideNumber) {
    // Captions become panels in list order, so each later caption lies above the ones before it.
    for (const auto& caption : slide.Captions)
        addCaptionPanel(slide, *caption, editable, slideNumber);
}

const TSlidePreviewBackgroundForm::TPanelEntry*
TSlidePreviewBackgroundForm::entryOf(const QWidget* panel) const {
    // Null for no widget or for a widget that has no entry, such as the crop shape.
    if (!panel)
        return nullptr;
    for (const TPanelEntry& entry : panels_)
        if (entry.Panel == panel)
            return &entry;
    return nullptr;
}

bool TSlidePreviewBackgroundForm::isWorkingImagePanel(const TPreviewForm* panel) const {
    const TPanelEntry* entry = entryOf(panel);
    // An editable image panel is the working slide's own picture; earlier slides' pictures are not
    // editable.
    return entry && entry->Editable && qobject_cast<const TImagePreviewForm*>(panel);
}

TImagePreviewForm* TSlidePreviewBackgroundForm::ImagePanel() const {
    // Gives null when the working slide has no picture or its picture failed to load.
    for (const TPanelEntry& entry : panels_)
        if (entry.Editable)
            if (auto* image = qobject_cast<TImagePreviewForm*>(entry.Panel))
                return image;
    return nullptr;
}

std::vector<std::pair<const TSlide*, TSlide*>> TSlidePreviewBackgroundForm::EarlierSlides() const {
    std::vector<std::pair<const TSlide*, TSlide*>> result;
    // The first of each pair is null once the earlier slide has been freed, because Get() goes
    // through its lifetime.
    for (const TEarlierCopy& pair : copies_)
        result.emplace_back(pair.Earlier.Get(), pair.Copy.get());
    return result;
}

// ---- Painting ----

const QImage& TSlidePreviewBackgroundForm::backdrop() {
    // The cache stays valid while the size is unchanged; resizeEvent and setEditorColor throw it
    // away.
    if (!backdrop_.isNull() && backdropSize_ == size())
        return backdrop_;
    backdropSize_ = size();
    backdrop_ = QImage(size(), QImage::Format_RGB32);
    backdrop_.fill(ColorToRGB(color_));
    QPainter canvas(&backdrop_);
    // The help band (a child of its own) covers the bottom.
    const int bandStart = height() - helpBandHeight();
    if (slide_)
        slide_->Background.Draw(canvas, width(), bandStart - 1);
    canvas.fillRect(QRect(0, bandStart, width(), height() - bandStart), toQColor(clBlue));
    // The style sheet's captions, as the show draws them on this slide.
    if (styleSheet_ && slide_) {
        // Default caption fields are passed, with no slide-specific field values supplied.
        const TCaptionFields fields;
        for (const TSlideCaption& preset : styleSheet_->PresetCaptions)
            if (preset.Visible)
                DrawCaption(preset, &canvas, rect(), QPoint(), nullptr, slideNumber_, slide_, false, fields);
    }
    return backdrop_;
}

void TSlidePreviewBackgroundForm::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The whole backdrop is drawn on every paint, which is why the dialog can mark its paints
    // opaque.
    painter.drawImage(0, 0, backdrop());
}

void TSlidePreviewBackgroundForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The cache is dropped and the band is laid across the new bottom edge at full width, above
    // the panels.
    backdrop_ = QImage();
    const int band = helpBandHeight();
    HelpBand->setGeometry(0, height() - band, width(), band);
    HelpBand->raise();
}

// Changing the palette's Window colour lets the panels' own colour follow the editor's.
void TSlidePreviewBackgroundForm::setEditorColor(TColor color) {
    color_ = color;
    // The panels' own colour follows the editor's.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, toQColor(color));
    setPalette(colours);
    backdrop_ = QImage();
    update();
}

void TSlidePreviewBackgroundForm::arrangementChanged() {
    // Once closing or destruction has begun, later geometry changes no longer count as arranging.
    if (!closed_)
        changed_ = true;
}

// ---- Keys and mouse ----

bool TSlidePreviewBackgroundForm::editorKey(QKeyEvent* event) {
    // Returns true when the key was used. Escape first leaves eyedropper mode, and a second press
    // closes without saving. Alt+F4 closes, keeping whatever changed_ holds. F4 without Alt and
    // F10 without Shift go back to the caller.
    switch (event->key()) {
    case Qt::Key_Escape:
        if (ScreenCursor() == crEyedropper)
            SetScreenCursor(crDefault);
        else
            closeWithoutSaving();
        return true;
    case Qt::Key_F6:
        activateNextWindow();
        return true;
    case Qt::Key_F4:
        if (!event->modifiers().testFlag(Qt::AltModifier))
            return false;
        close();
        return true;
    case Qt::Key_F10:
        if (!event->modifiers().testFlag(Qt::ShiftModifier))
            return false;
        popupFromKeyboard();
        return true;
    default:
        return false;
    }
}

void TSlidePreviewBackgroundForm::keyPressEvent(QKeyEvent* event) {
    // Unused keys are ignored so that they go on to the parent.
    if (!editorKey(event))
        event->ignore();
}

bool TSlidePreviewBackgroundForm::eventFilter(QObject* watched, QEvent* event) {
    // This filter is installed on every panel and on the crop shape, so their keys reach editorKey
    // first.
    if (event->type() == QEvent::KeyPress && editorKey(static_cast<QKeyEvent*>(event)))
        return true;
    // A panel or the crop shape that comes to the front stays below the help band.
    if (event->type() == QEvent::ZOrderChange && HelpBand && watched != HelpBand)
        HelpBand->raise();
    if (event->type() == QEvent::ContextMenu)
        popupPanel_ = qobject_cast<TPreviewForm*>(watched);
    return QDialog::eventFilter(watched, event);
}

// A new child (a panel) lies on top of the others: the help band goes back above it.
void TSlidePreviewBackgroundForm::childEvent(QChildEvent* event) {
    QDialog::childEvent(event);
    if (event->added() && HelpBand && event->child() != HelpBand && event->child()->isWidgetType())
        HelpBand->raise();
}

void TSlidePreviewBackgroundForm::mouseMoveEvent(QMouseEvent* event) {
    // Mouse tracking delivers moves without a button held, so moving over the bare editor puts
    // back the default cursor.
    SetScreenCursor(crDefault);
    QDialog::mouseMoveEvent(event);
}

void TSlidePreviewBackgroundForm::contextMenuEvent(QContextMenuEvent* event) {
    // A menu opened on the background clears popupPanel_, so the image and caption commands find
    // no panel.
    popupPanel_ = nullptr;
    pmBackground->popup(event->globalPos());
    event->accept();
}

// The help band promises Shift+F10 for the menus, as the Menu key gives them: the focused
// panel's menu, or the background's.
void TSlidePreviewBackgroundForm::popupFromKeyboard() {
    // When focus lies outside the editor, or nowhere, the background's menu is opened.
    QWidget* target = QApplication::focusWidget();
    if (!target || (target != this && !isAncestorOf(target)))
        target = this;
    const QPoint at = target->rect().center();
    // A keyboard context-menu event at the target's centre takes the same path as the Menu key,
    // including eventFilter's note of popupPanel_.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &menu);
}

void TSlidePreviewBackgroundForm::activateNextWindow() {
    if (panels_.empty())
        return;
    // current_ wraps around: with 3 entries, 2 steps to 0.
    ++current_;
    if (current_ >= static_cast<int>(panels_.size()))
        current_ = 0;
    if (TPreviewForm* panel = panels_[static_cast<std::size_t>(current_)].Panel) {
        panel->setFocus(Qt::TabFocusReason);
        panel->Select();
        return;
    }
    // The background entry has no panel, so the editor takes focus and every panel is deselected.
    setFocus(Qt::TabFocusReason);
    for (const TPanelEntry& entry : panels_)
        if (entry.Panel)
            entry.Panel->Deselect();
}

// ---- Closing ----

void TSlidePreviewBackgroundForm::closeWithoutSaving() {
    // With changed_ cleared, closing() returns Rejected and the destructor leaves the earlier
    // slides alone.
    changed_ = false;
    close();
}

void TSlidePreviewBackgroundForm::done(int r) {
    // Every way of ending passes through here. closing() sets closed_, so it runs once and its
    // Accepted or Rejected replaces r.
    if (!closed_)
        r = closing();
    QDialog::done(r);
}

int TSlidePreviewBackgroundForm::closing() {
    closed_ = true;
    // A snapshot taken after closed_ is set, so nothing that closing() triggers can change it.
    const bool changed = changed_;
    for (const TPanelEntry& entry : panels_) {
        if (!entry.Panel)
            continue;
        const QRect bounds = entry.Panel->geometry();
        if (auto* image = qobject_cast<TImagePreviewForm*>(entry.Panel)) {
            TSlide* slide = image->Slide();
            if (changed && slide && !slide->FileName.isEmpty()) {
                // Written in the field order of TPlacement's initializer: height, width, top,
                // left. Only slides with a picture file get a placement.
                slide->Placement = {toInt16(bounds.height()), toInt16(bounds.width()), toInt16(bounds.y()),
                                    toInt16(bounds.x())};
                // The main window's box applies the centring to its selected slides.
                if (slide == slide_ && services_.SetCenter)
                    services_.SetCenter(slide_->Center);
            }
        } else if (auto* label = qobject_cast<TSlideCaptionPreviewForm*>(entry.Panel)) {
            if (TSlideCaption* caption = label->Caption(); changed && caption) {
                // A text narrower than its panel keeps the text's own width, so it stays on one line.
                caption->CaptionWidth = toInt16(std::min(bounds.width(), oneLineWidth(*caption)));
                caption->CaptionTop = toInt16(bounds.y());
                caption->CaptionLeft = toInt16(bounds.x());
            }
        }
        // Each panel is unhooked from its slide before the slides are freed or copied.
        entry.Panel->SetSlide(nullptr);
    }
    if (changed && slide_) {
        slide_->Background.Color = color_;
        if (services_.ShowBackgroundColor)
            services_.ShowBackgroundColor(color_);
    }
    if (TSlideShow* show = Show()) {
        // Closing without saving leaves the show as it was, also after a caption edited on the way
        // (the caption dialog marks the show modified on its own OK).
        show->Modified = changed ? true : modifiedAtOpen_;
    }
    SetScreenCursor(crDefault);
    // A panel still holding the mouse from a drag lets it go before the dialog closes.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (slide_) {
        const QRect crop = CropRect->Bounds();
        // The crop is saved whether or not anything changed. A hidden shape stores an empty TRect,
        // whose zero Right FormShow reads as no crop. A shape at x = 10 that is 100 wide stores
        // Left 10 and Right 110.
        slide_->ScreenCrop = CropRect->isHidden() ? TRect()
                                                  : TRect{crop.x(), crop.y(), crop.x() + crop.width(),
                                                          crop.y() + crop.height()};
    }
    return changed ? QDialog::Accepted : QDialog::Rejected;
}

// ---- Commands ----

void TSlidePreviewBackgroundForm::CenterPanel(TPreviewForm& panel) {
    const QSize screen = ScreenSize();
    // Integer division centres the panel: a 1000-pixel panel on a 1920-pixel screen goes to x =
    // 460.
    panel.SetBounds((screen.width() - panel.width()) / 2, (screen.height() - panel.height()) / 2,
                    panel.width(), panel.height());
    if (TSlide* slide = panel.Slide())
        slide->Center = true;
    changed_ = true;
}

void TSlidePreviewBackgroundForm::ShowCropShape(const QRect& rect, bool visible) {
    // Only a hidden shape brings in the earlier slides, so showing it again does not add them
    // twice.
    if (CropRect->isHidden()) {
        CropRect->setVisible(visible);
        // Beneath every panel: the panels stay where the mouse can take them.
        CropRect->lower();
        // The earlier slides that stay visible, back to and including the last uncropped one,
        // each on top of the one after it.
        TSlideShow* show = Show();
        // slideNumber_ counts from 1, so n starts at the previous slide's index. When editing
        // slide 5, n starts at 3; if slide index 3 is cropped and index 2 is not, both are added
        // and the loop stops.
        for (int n = slideNumber_ - 2; show && n >= 0 && n < show->Slides().Count(); --n) {
            TSlide* earlier = show->Slides().Slide(n);
            // A spacer adds no panels but does not end the walk; its crop fields still decide
            // whether to go on.
            if (!earlier->Spacer) {
                auto copy = std::make_unique<TSlide>();
                // The copy has the style sheet applied, as the show would draw it. Its panels are
                // not editable and carry that slide's own number.
                copy->ApplyStyleSheet(*earlier, show->StyleSheet, true);
                TSlide& shown = *copy;
                copies_.push_back({TWeakRef<TSlide>(earlier, earlier->Lifetime()), std::move(copy)});
                AddImagePanel(shown, false);
                AddCaptionPanels(shown, false, n + 1);
            }
            if (earlier->ScreenCrop.Right == 0 && !earlier->IsCroppedToCaption())
                break;
        }
    }
    // The bounds are set even for an invisible shape, which is given an empty rectangle when
    // cropping to the picture or a caption.
    CropRect->SetBounds(rect);
    if (!panels_.empty())
        if (TPreviewForm* last = panels_.back().Panel)
            last->setFocus(Qt::OtherFocusReason);
}

void TSlidePreviewBackgroundForm::RemoveEarlierPanels() {
    // Only the working slide's panels and the background entry stay; the earlier slides' panels
    // and their copies go.
    for (auto it = panels_.begin(); it != panels_.end();) {
        if (it->Editable) {
            ++it;
            continue;
        }
        delete it->Panel;
        it = panels_.erase(it);
    }
    copies_.clear();
    // current_ is clamped into the remaining entries. With 5 entries, current_ 4 and two panels
    // removed, it becomes 2; it never drops below 0.
    current_ = std::min(current_, static_cast<int>(panels_.size()) - 1);
    current_ = std::max(current_, 0);
}

void TSlidePreviewBackgroundForm::startCrop() {
    // slide_ must be set: each crop command checks it first. The old crop and the earlier panels
    // are cleared so that ShowCropShape builds them again for the new crop.
    slide_->ClearCrop();
    RemoveEarlierPanels();
    // The crop is part of the arrangement: closing with "Exit and Save" keeps it.
    changed_ = true;
}

void TSlidePreviewBackgroundForm::ChangeBackgroundColorClick() {
    if (!slide_ || !services_.ChangeBackground)
        return;
    // The service gets the current colour and returns the chosen one; returning the same colour
    // changes nothing.
    const TColor chosen = services_.ChangeBackground(this, color_);
    if (chosen != color_) {
        slide_->Background.Color = chosen;
        setEditorColor(chosen);
        changed_ = true;
    }
    update();
}

void TSlidePreviewBackgroundForm::AddCaptionClick() {
    if (!slide_ || !services_.EditCaption)
        return;
    auto caption = std::make_unique<TSlideCaption>();
    // A new caption is kept only when the edit is confirmed. Otherwise it is freed here.
    if (!services_.EditCaption(this, *caption))
        return;
    // The reference stays valid after the move, since moving the unique_ptr does not move the
    // caption it owns.
    TSlideCaption& added = *caption;
    slide_->Captions.push_back(std::move(caption));
    addCaptionPanel(*slide_, added, true, slideNumber_);
    changed_ = true;
}

void TSlidePreviewBackgroundForm::CropSlideClick() {
    if (!slide_)
        return;
    startCrop();
    // A toggle: a visible shape is hidden, with its crop already cleared, and a hidden one appears
    // covering the whole editor.
    if (!CropRect->isHidden())
        CropRect->hide();
    else
        ShowCropShape(rect(), true);
}

void TSlidePreviewBackgroundForm::ExitAndSaveClick() {
    // close() ends in done(), and closing() then saves according to changed_.
    close();
}

void TSlidePreviewBackgroundForm::ExitWithoutSavingClick() {
    closeWithoutSaving();
}

void TSlidePreviewBackgroundForm::CenterImageClick() {
    // Works on any panel the menu was opened from, including earlier slides' panels.
    if (TPreviewForm* panel = popupPanel_)
        CenterPanel(*panel);
}

void TSlidePreviewBackgroundForm::RestoreProportionalWidthClick() {
    auto* panel = qobject_cast<TImagePreviewForm*>(popupPanel_);
    if (!panel || panel->BitmapHeight() <= 0)
        return;
    // Width is height times the bitmap's aspect: a 1600 by 1200 bitmap in a panel 300 high becomes
    // 400 wide.
    panel->SetWidth(
        truncated(panel->height() * (static_cast<double>(panel->BitmapWidth()) / panel->BitmapHeight())));
    changed_ = true;
}

void TSlidePreviewBackgroundForm::RestoreProportionalHeightClick() {
    auto* panel = qobject_cast<TImagePreviewForm*>(popupPanel_);
    if (!panel || panel->BitmapWidth() <= 0)
        return;
    // Height is width times the inverse aspect: the same bitmap at 500 wide becomes 375 high.
    panel->SetHeight(
        truncated(panel->width() * (static_cast<double>(panel->BitmapHeight()) / panel->BitmapWidth())));
    changed_ = true;
}

void TSlidePreviewBackgroundForm::RestoreOriginalDimensionsClick() {
    auto* panel = qobject_cast<TImagePreviewForm*>(popupPanel_);
    if (!panel)
        return;
    const QSize screen = ScreenSize();
    // The panel starts at the bitmap's own size and is shrunk only if it exceeds the screen, then
    // centred.
    std::int16_t w = toInt16(panel->BitmapWidth());
    std::int16_t h = toInt16(panel->BitmapHeight());
    TSlideshowDesignForm::FitToScreenIfLarger(screen, w, h, panel->BitmapWidth(), panel->BitmapHeight());
    panel->SetBounds((screen.width() - w) / 2, (screen.height() - h) / 2, w, h);
    changed_ = true;
}

void TSlidePreviewBackgroundForm::FillScreenClick() {
    auto* panel = qobject_cast<TImagePreviewForm*>(popupPanel_);
    TSlide* slide = panel ? panel->Slide() : nullptr;
    if (!slide)
        return;
    const QSize screen = ScreenSize();
    std::int16_t w = 0;
    std::int16_t h = 0;
    // The fit starts from the slide's stored placement size, not the panel's present size.
    TSlideshowDesignForm::FitToScreen(screen, w, h, slide->Placement.Width, slide->Placement.Height);
    panel->SetBounds((screen.width() - w) / 2, (screen.height() - h) / 2, w, h);
    slide->Center = true;
    changed_ = true;
}

void TSlidePreviewBackgroundForm::MatchBackgroundToPixelClick() {
    auto* panel = qobject_cast<TImagePreviewForm*>(popupPanel_);
    if (!panel)
        return;
    // The cursor shape is registered before it is selected; Escape in editorKey returns the cursor
    // to the default.
    SetScreenCursorShape(crEyedropper, EyedropperCursor());
    SetScreenCursor(crEyedropper);
    panel->SetMode(TSizeablePanel::TPanelMode::Eyedropper);
    // Where the platform lets a program move the pointer, it goes to the picture.
    QCursor::setPos(panel->mapToGlobal(panel->rect().center()));
}

void TSlidePreviewBackgroundForm::CropToImageClick() {
    if (!slide_ || !isWorkingImagePanel(popupPanel_))
        return;
    startCrop();
    // The action is checkable, so Qt has already flipped its tick by the time the command runs.
    const bool checked = CropToImage1->isChecked();
    slide_->CropToImage = checked;
    CropRect->hide();
    // An invisible shape with an empty rectangle still brings in the earlier slides that the
    // cropped picture leaves visible.
    if (checked)
        ShowCropShape(QRect(), false);
}

void TSlidePreviewBackgroundForm::EditCaptionClick() {
    auto* panel = qobject_cast<TSlideCaptionPreviewForm*>(popupPanel_);
    if (!panel || !panel->Caption())
        return;
    TSlideCaption& caption = *panel->Caption();
    if (services_.EditCaption && services_.EditCaption(this, caption)) {
        // After a confirmed edit, the panel is moved and resized from the caption's edited fields.
        panel->SetBounds(caption.CaptionLeft, caption.CaptionTop, caption.CaptionWidth, panel->height());
        changed_ = true;
    }
    panel->update();
}

void TSlidePreviewBackgroundForm::MatchBackgroundClick() {
    auto* panel = qobject_cast<TSlideCaptionPreviewForm*>(popupPanel_);
    if (!panel || !panel->Caption())
        return;
    // The caption's background takes the editor's current colour and becomes opaque.
    panel->Caption()->BackColor = color_;
    panel->Caption()->Transparent = false;
    panel->update();
    changed_ = true;
}

void TSlidePreviewBackgroundForm::CropToCaptionClick() {
    auto* panel = qobject_cast<TSlideCaptionPreviewForm*>(popupPanel_);
    const TPanelEntry* entry = entryOf(panel);
    // Only a caption of the working slide can crop it.
    if (!slide_ || !panel || !panel->Caption() || !entry || !entry->Editable)
        return;
    startCrop();
    const bool checked = CropToCaption1->isChecked();
    panel->Caption()->CropToCaption = checked;
    CropRect->hide();
    if (checked)
        ShowCropShape(QRect(), false);
}

// ---------------------------------------------------------------------------------------------

bool ArrangeSlide(QWidget* parent, TSlideShow& show, int index, const TArrangeServices& services) {
    TSlide* slide = show.Slides().Slide(index);
    // A missing slide or a spacer is not arranged, and no dialog opens.
    if (!slide || slide->Spacer)
        return false;
    // The editor works on this copy; the slide itself changes only after the dialog is Accepted.
    auto working = std::make_unique<TSlide>();
    working->ApplyStyleSheet(*slide, show.StyleSheet, true);
    TSlidePreviewBackgroundForm editor(parent, &show, services);
    editor.SetWorkingSlide(working.get());
    editor.SetSlideNumber(index + 1);
    editor.SetStyleSheet(&show.StyleSheet);
    // The main window may close under the editor (a termination signal closes every window) and
    // free the show with it.
    const TWeakRef<TSlide> arranged(slide, slide->Lifetime());
    // Accepted means something changed (see closing()). The weak reference is checked after exec,
    // since the slide may have been freed while the dialog ran.
    if (editor.exec() != QDialog::Accepted || !arranged.Get())
        return false;
    // The slide keeps its own border, whatever the style sheet gave the working copy.
    working->BorderWidth = slide->BorderWidth;
    working->BorderColor = slide->BorderColor;
    slide->CopySlide(*working, true, true, false);
    return true;
}
