// The main window's controls: the main menu, the grid's popup menu, the tool bar, the slide grid,
// the property tabs and the status bar. Every menu item, control and tool button carries its
// name as its object name; the enabling rules find them by it.

#include "designer/SlideshowDesign.h"

#include "designer/JoinEGroup.h"
#include "designer/PropertyTabs.h"
#include "widgets/HelpAbout.h"

#include "base/ColorToRGB.h"
#include "widgets/ListDrawGrid.h"
#include "widgets/ThemeIcon.h"

#include <QActionGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>

namespace {

// The tool bar's height, in pixels.
constexpr int kToolBarHeight = 34;

// Builds a Ctrl+key shortcut for the menu items. On macOS, Qt maps Qt::CTRL to the Command key, so
// the same table serves both platforms.
QKeySequence ctrl(Qt::Key key) {
    return QKeySequence(Qt::CTRL | key);
}

// Stores an integer as the dynamic property "Tag" on a menu item or tool button, where a handler
// can read it from its sender. Here the thumbnail size items carry their size in pixels (60, 90 or
// 120), and both Insert Spacer items and the spacer button carry 1, which sets them apart from
// their untagged Insert Blank twins.
void setTag(QObject* object, int tag) {
    object->setProperty("Tag", tag);
}

} // namespace

// The table lives in static storage, so the returned span stays valid for the program's whole run.
// buildToolBar walks it in order, so the order here is the order on screen. The buttons that start
// disabled are the ones that need slides or a selection; UpdateControlStates turns them on later.
std::span<const TSlideshowDesignForm::TToolButtonInfo> TSlideshowDesignForm::ToolButtons() {
    // Icons by their standard names, chosen to show the command (the fallback theme has each).
    static constexpr TToolButtonInfo buttons[] = {
        {"btnOpen", "Open", "document-open", QStyle::SP_DialogOpenButton, true},
        {"btnSave", "Save", "document-save", QStyle::SP_DialogSaveButton, true},
        {"btnExport", "Export", "package-x-generic", QStyle::SP_DriveNetIcon, true},
        {"btnCDCompilation", "Burn a CD", "media-optical", QStyle::SP_DriveCDIcon, true},
        {"btnVideoCenter", "Video Center", "video-x-generic", QStyle::SP_DesktopIcon, true},
        {"btnAddSlide", "Add Slides", "list-add", QStyle::SP_FileIcon, false},
        {"btnInsertBlank", "Insert blank", "document-new", QStyle::SP_FileDialogNewFolder, true},
        {"btnInsertSpacer", "Insert spacer", "format-indent-more", QStyle::SP_FileLinkIcon, true},
        {"btnDelete", "Delete", "edit-delete", QStyle::SP_TrashIcon, false},
        {"btnDuplicate", "Duplicate", "edit-copy", QStyle::SP_FileDialogContentsView, false},
        {"btnMoveUp", "Move left", "go-previous", QStyle::SP_ArrowLeft, false},
        {"btnMoveDown", "Move right", "go-next", QStyle::SP_ArrowRight, false},
        {"btnPreview", "Arrange the Slide", "preferences-desktop-wallpaper",
         QStyle::SP_FileDialogDetailedView, false},
        {"btnLoop", "Loop", "view-refresh", QStyle::SP_BrowserReload, false},
        {"btnRunFromStart", "Run from Start", "media-playback-start", QStyle::SP_MediaPlay, false},
        {"btnRunFromSelectedSlide", "Run from Selected Slide", "media-skip-forward",
         QStyle::SP_MediaSeekForward, false},
        {"btnWindow", "Run in a Window", "window-new", QStyle::SP_TitleBarNormalButton, true},
        {"btnHelp", "Help", "help-browser", QStyle::SP_DialogHelpButton, true},
    };
    // The array converts to a span that carries its element count, so callers never hard-code how
    // many buttons there are (18 here).
    return buttons;
}

// The action's parent is the window, not the menu. Its object name is the key that member() and
// the enabling rules look it up by, so a name typed wrong here leaves the item out of every rule.
// The default empty key sequence gives the item no shortcut.
QAction* TSlideshowDesignForm::addItem(QMenu* menu, const char* name, const QString& text,
                                       const QKeySequence& shortcut) {
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    menu->addAction(action);
    return action;
}

// The submenu's parent is the window as well, and it carries a name so the enabling rules can find
// and disable a whole submenu at once.
QMenu* TSlideshowDesignForm::addSubmenu(QMenu* menu, const char* name, const QString& text) {
    auto* submenu = new QMenu(text, this);
    submenu->setObjectName(QLatin1String(name));
    menu->addMenu(submenu);
    return submenu;
}

// The panel must already have a layout, or panel->layout() is null. buildWindow installs the
// QHBoxLayout before it calls buildToolBar. The hint serves as both the button's text and its
// tooltip.
QToolButton* TSlideshowDesignForm::addToolButton(QWidget* panel, const char* name, const QString& hint,
                                                 const QIcon& icon) {
    auto* button = new QToolButton(panel);
    button->setObjectName(QLatin1String(name));
    button->setText(hint);
    button->setToolTip(hint);
    button->setIcon(icon);
    button->setAutoRaise(true);
    panel->layout()->addWidget(button);
    return button;
}

// The menus and the grid's popup are built first. By the time the tool bar, grid and tabs exist,
// every named item the enabling rules look for is already in place.
void TSlideshowDesignForm::buildWindow() {
    setObjectName(QStringLiteral("SlideshowDesignForm"));
    // UpdateCaption names the show; "[*]" marks unsaved changes (a star) from the start.
    setWindowTitle(QStringLiteral("[*]Lumenvale"));
    setProperty("HelpContext", 1);
    // The whole window uses a fixed 8-point font, and the 760×543 starting size below is measured
    // in that font.
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    resize(760, 543);
    buildMainMenu();
    buildEditPopup();

    // The grid layout has three rows. Row 0 holds the tool bar across both columns. In column 0,
    // row 1 holds the label and row 2 holds the slide grid. The property tabs fill column 1 across
    // rows 1 and 2.
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(4, 0, 2, 0);

    auto* Panel1 = new QWidget(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The tool bar panel keeps a fixed height of 34 pixels, so a resize never stretches it. All
    // extra height goes to row 2.
    Panel1->setFixedHeight(kToolBarHeight);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(1);
    buildToolBar(Panel1);
    // The stretch is added after the buttons, so they pack to the left and the free space collects
    // on the right.
    bar->addStretch(1);
    grid->addWidget(Panel1, 0, 0, 1, 2);

    // A row-major grid places slides left to right, then wraps to the next row. Multiple selection
    // and cell dragging let the user select several slides and drag them to a new place.
    ImageListBox = new TListDrawGrid(central, oRowMajor);
    ImageListBox->setObjectName(QStringLiteral("ImageListBox"));
    ImageListBox->SetMultiSelect(true);
    ImageListBox->SetDragCells(true);
    ImageListBox->SetGridLineWidth(0);
    ImageListBox->SetColor(clBtnFace);
    // There is no horizontal scroll bar, so the grid only scrolls vertically.
    ImageListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With CustomContextMenu, a right click emits customContextMenuRequested with the click
    // position. That position goes to popupEditMenu instead of Qt's default menu.
    ImageListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ImageListBox, &QWidget::customContextMenuRequested, this, &TSlideshowDesignForm::popupEditMenu);
    // Both a mouse click and a cell selection (for example, with the arrow keys) route to
    // ImageListBoxClick. This way the property tabs and status bar follow the selection however it
    // moves.
    ImageListBox->OnClick = [this](TListDrawGrid&) { ImageListBoxClick(); };
    ImageListBox->OnSelectCell = [this](TListDrawGrid&, int, int) { ImageListBoxClick(); };
    ImageListBox->OnChange = [this](TListDrawGrid&) { ImageListBoxChange(); };
    ImageListBox->OnDblClick = [this](TListDrawGrid&) { ImageListBoxDblClick(); };
    ImageListBox->OnKeyDown = [this](TListDrawGrid&, int& key, Qt::KeyboardModifiers) {
        ImageListBoxKeyDown(key);
    };
    // Cells past the last slide come with a negative index and are left unpainted. Only a real
    // slide index reaches ImageListBoxDrawItem, along with whether its cell is selected.
    ImageListBox->OnDrawCell = [this](TListDrawGrid&, QPainter& canvas, int, int, const TRect& rect,
                                      TGridDrawState state, int index) {
        if (index >= 0)
            ImageListBoxDrawItem(canvas, index, rect, state.Contains(gdSelected));
    };

    // The "&" makes Alt+S a mnemonic, and the buddy setting sends the focus from the label to the
    // slide grid.
    auto* label = new QLabel(QStringLiteral("&Slideshow sequence"), central);
    label->setObjectName(QStringLiteral("Label1"));
    label->setBuddy(ImageListBox);
    grid->addWidget(label, 1, 0);
    grid->addWidget(ImageListBox, 2, 0);

    PageControl1 = makePropertyTabs();
    PageControl1->setParent(central);
    // The tabs span rows 1 and 2. Column 0 and row 2 are the only ones that stretch, so when the
    // window grows, the slide grid gets the extra width and height while the tabs keep their size.
    grid->addWidget(PageControl1, 1, 1, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(2, 1);
    setCentralWidget(central);

    // The status label takes stretch factor 1, so its text can use the status bar's full width.
    // StatusText and SetStatusText go through this label.
    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("StatusBar1Text"));
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->addWidget(statusLabel_, 1);
}

// The property tabs' eight pages; the controls on them come with the tabs themselves.
TPropertyTabs* TSlideshowDesignForm::makePropertyTabs() {
    // The tabs are made without a parent; buildWindow reparents them into the central widget right
    // after this call.
    auto* tabs = new TPropertyTabs;
    // A change written to the slides shows in the grid and may change what is enabled.
    connect(tabs, &TPropertyTabs::SlidesChanged, this, [this] {
        // After a change written to the slides, the viewport is repainted so the thumbnails
        // reflect it. The enabling rules are then recomputed, because the change can alter which
        // commands apply.
        ImageListBox->viewport()->update();
        UpdateControlStates();
    });
    // A direct connection runs UpdateControlStates inside the emit. The tabs can rely on the
    // control states being current as soon as the signal returns.
    connect(tabs, &TPropertyTabs::UpdateControlStatesRequested, this,
            &TSlideshowDesignForm::UpdateControlStates, Qt::DirectConnection);
    return tabs;
}

// Each of the four menus is named, filled by its build function, and given an open handler where
// it has one. Help has no open handler, since none of its items depend on the show's state.
void TSlideshowDesignForm::buildMainMenu() {
    QMenuBar* MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    const struct {
        const char* name;
        const char* text;
        void (TSlideshowDesignForm::*build)(QMenu*);
        void (TSlideshowDesignForm::*onOpen)();
    } menus[] = {
        {"File1", "&File", &TSlideshowDesignForm::buildFileMenu, &TSlideshowDesignForm::File1Click},
        {"Edit1", "&Edit", &TSlideshowDesignForm::buildEditMenu, &TSlideshowDesignForm::Edit1Click},
        {"Run1", "&Run", &TSlideshowDesignForm::buildRunMenu, &TSlideshowDesignForm::Run1Click},
        {"Help1", "&Help", &TSlideshowDesignForm::buildHelpMenu, nullptr},
    };
    for (const auto& m : menus) {
        auto* menu = new QMenu(QLatin1String(m.text), this);
        menu->setObjectName(QLatin1String(m.name));
        MainMenu1->addMenu(menu);
        (this->*m.build)(menu);
        // aboutToShow runs the menu's enabling rules (File1Click, Edit1Click, Run1Click) just
        // before the menu opens. Its items therefore always reflect the current selection.
        if (m.onOpen)
            connect(menu, &QMenu::aboutToShow, this, m.onOpen);
    }
}

void TSlideshowDesignForm::buildFileMenu(QMenu* menu) {
    addItem(menu, "Open1", QStringLiteral("&Open"), ctrl(Qt::Key_O));
    addItem(menu, "StyleSheet1", QStringLiteral("St&yle Sheet"));
    QMenu* sizes = addSubmenu(menu, "ThumbnailSize1", QStringLiteral("Thumbnail Size..."));
    // The action group makes the three sizes mutually exclusive, so checking one unchecks the
    // others. Each size item's Tag carries its thumbnail size in pixels.
    auto* sizeGroup = new QActionGroup(this);
    const struct {
        const char* name;
        const char* text;
        int size;
    } thumbnailSizes[] = {
        {"mtsSmall", "&Small", 60}, {"mtsMedium", "&Medium", 90}, {"mtsLarge", "&Large", 120}};
    for (const auto& s : thumbnailSizes) {
        QAction* item = addItem(sizes, s.name, QLatin1String(s.text));
        item->setCheckable(true);
        setTag(item, s.size);
        sizeGroup->addAction(item);
    }
    // The separators carry names too, so they can be found by name like any other item.
    menu->addSeparator()->setObjectName(QStringLiteral("N1"));
    addItem(menu, "Save1", QStringLiteral("&Save"), ctrl(Qt::Key_S));
    addItem(menu, "SaveAs1", QStringLiteral("Save &As"));
    menu->addSeparator()->setObjectName(QStringLiteral("N3"));
    // Export, Burn a CD and Video Center share their handlers with the matching tool buttons, so
    // the menu and the tool bar behave the same.
    connect(addItem(menu, "Export1", QStringLiteral("&Export...")), &QAction::triggered, this,
            &TSlideshowDesignForm::Export1Click);
    connect(addItem(menu, "CDCompilation1", QStringLiteral("&Burn a CD Compilation")), &QAction::triggered,
            this, &TSlideshowDesignForm::btnCDCompilationClick);
    connect(addItem(menu, "VideoCenter1", QStringLiteral("&Video Center")), &QAction::triggered, this,
            &TSlideshowDesignForm::btnVideoCenterClick);
    menu->addSeparator()->setObjectName(QStringLiteral("N2"));
    addItem(menu, "Close1", QStringLiteral("&Close"), ctrl(Qt::Key_F4));
    connect(addItem(menu, "Exit1", QStringLiteral("&Exit")), &QAction::triggered, this,
            &TSlideshowDesignForm::Exit1Click);
}

void TSlideshowDesignForm::buildEditMenu(QMenu* menu) {
    addItem(menu, "Addslides1", QStringLiteral("&Add slides"));
    menu->addSeparator();
    addItem(menu, "MoveUp1", QStringLiteral("Move &Left"), ctrl(Qt::Key_L));
    addItem(menu, "MoveDown1", QStringLiteral("Move &Right"), ctrl(Qt::Key_R));
    addItem(menu, "Delete1", QStringLiteral("D&elete"), QKeySequence(Qt::Key_Delete));
    addItem(menu, "Duplicate1", QStringLiteral("Dupli&cate"), ctrl(Qt::Key_D));
    menu->addSeparator();
    addItem(menu, "InsertBlank1", QStringLiteral("Insert Blan&k"), ctrl(Qt::Key_K));
    // The Tag value of 1 marks this item as the spacer variant; Insert Blank above carries no tag.
    setTag(addItem(menu, "InsertSpacer1", QStringLiteral("Insert &Spacer")), 1);
    addItem(menu, "SlideFullScreen2", QStringLiteral("&Fill Screen"));
    addItem(menu, "CropImage1", QStringLiteral("&Crop Image"));
    QMenu* apply = addSubmenu(menu, "miApplyStyleSheet", QStringLiteral("Apply Style Sheet..."));
    addItem(apply, "miTransition", QStringLiteral("Transition"));
    addItem(apply, "miBackground", QStringLiteral("Background"));
    addItem(apply, "miDuration", QStringLiteral("Duration"));
    QMenu* caption = addSubmenu(apply, "miCaption", QStringLiteral("Caption..."));
    addItem(caption, "miCaptionJustification", QStringLiteral("Justification and Position"));
    addItem(caption, "miCaptionFont", QStringLiteral("Font"));
    addItem(caption, "miCaptionBorder", QStringLiteral("Border"));
    addItem(caption, "miCaptionBackground", QStringLiteral("Background"));
    QMenu* effects = addSubmenu(menu, "Caption2", QStringLiteral("Caption Effects..."));
    addItem(effects, "CaptionFont2", QStringLiteral("Font"));
    addItem(effects, "CaptionColor2", QStringLiteral("Choose Background Color"));
    addItem(effects, "CaptionMatchBackground2", QStringLiteral("Match Background to Slide Background"));
    // Zoom starts disabled. Whether it applies depends on the selection (see ZoomAllowed).
    addItem(menu, "Zoom1", QStringLiteral("&Zoom"))->setEnabled(false);
    menu->addSeparator();
    addItem(menu, "DistributeForeSound2", QStringLiteral("Distribute Sound Track &A Time"));
    addItem(menu, "DistributeBackSound2", QStringLiteral("Distribute Sound Track &B Time"));
    addItem(menu, "SyncForeSound2", QStringLiteral("Synchronize Sound Track A"));
    addItem(menu, "SyncBackSound2", QStringLiteral("Synchronize Sound Track B"));
    menu->addSeparator();
    addItem(menu, "SelectAll1", QStringLiteral("Select All"), ctrl(Qt::Key_A));
    // Cut, Copy and Paste start disabled until a selection, or something to paste, enables them.
    addItem(menu, "Cut1", QStringLiteral("Cu&t"), ctrl(Qt::Key_X))->setEnabled(false);
    addItem(menu, "Copy1", QStringLiteral("&Copy"), ctrl(Qt::Key_C))->setEnabled(false);
    addItem(menu, "Paste1", QStringLiteral("&Paste"), ctrl(Qt::Key_V))->setEnabled(false);
    menu->addSeparator();
    addItem(menu, "ReplaceImage1", QStringLiteral("Replace Image"));
    addItem(menu, "DeleteImage1", QStringLiteral("Delete Image"));
    addItem(menu, "Shuffle1", QStringLiteral("Shuffle"));
}

// Loop and Show Cursor are checkable toggles. Their triggered(bool) signal is connected to
// handlers that take no argument, which Qt allows, so the handlers read the checked state
// themselves.
void TSlideshowDesignForm::buildRunMenu(QMenu* menu) {
    QAction* loop = addItem(menu, "Loop1", QStringLiteral("&Loop Until Esc Pressed"));
    loop->setCheckable(true);
    connect(loop, &QAction::triggered, this, &TSlideshowDesignForm::Loop1Click);
    QAction* cursor = addItem(menu, "ShowCursor1", QStringLiteral("Show Cursor When Running"));
    cursor->setCheckable(true);
    connect(cursor, &QAction::triggered, this, &TSlideshowDesignForm::ShowCursor1Click);
    menu->addSeparator();
    connect(
        addItem(menu, "RunFromStart1", QStringLiteral("Run the Show from the &Beginning"), ctrl(Qt::Key_B)),
        &QAction::triggered, this, &TSlideshowDesignForm::RunFromStart1Click);
    connect(addItem(menu, "RunFromSelectedSlide1", QStringLiteral("Run the Show from the &Selected Slide")),
            &QAction::triggered, this, &TSlideshowDesignForm::RunFromSelectedSlide1Click);
    menu->addSeparator();
    // This exclusive group makes Full Screen and Window mutually exclusive run modes. Full Screen
    // starts checked.
    auto* mode = new QActionGroup(this);
    QAction* fullScreen = addItem(menu, "FullScreen1", QStringLiteral("Full Screen"));
    QAction* window = addItem(menu, "Window1", QStringLiteral("Window"));
    for (QAction* item : {fullScreen, window}) {
        item->setCheckable(true);
        mode->addAction(item);
    }
    fullScreen->setChecked(true);
    connect(fullScreen, &QAction::triggered, this, &TSlideshowDesignForm::FullScreen1Click);
    connect(window, &QAction::triggered, this, &TSlideshowDesignForm::Window1Click);
    menu->addSeparator();
    addItem(menu, "DisplayAuditResults1", QStringLiteral("Display &Audit Results"));
}

void TSlideshowDesignForm::buildHelpMenu(QMenu* menu) {
    connect(addItem(menu, "HelpContents1", QStringLiteral("Help &Topics")), &QAction::triggered, this,
            &TSlideshowDesignForm::HelpContents1Click);
    connect(addItem(menu, "ShowNextTip1", QStringLiteral("Show Next Tip")), &QAction::triggered, this,
            &TSlideshowDesignForm::ShowNextTip1Click);
    menu->addSeparator();
    // Both lambdas open their dialogs with the main window as parent.
    connect(addItem(menu, "AboutOrvanel1", QStringLiteral("About Lumenvale")), &QAction::triggered, this,
            [this] { ShowAboutForm(this); });
    connect(addItem(menu, "JoinOureGroup1", QStringLiteral("Join the Greyfennelsoft Forum")),
            &QAction::triggered, this, [this] { ShowJoinEGroupForm(this); });
}

// The grid's popup: the Edit menu's commands without their shortcuts.
void TSlideshowDesignForm::buildEditPopup() {
    // The popup's parent is the window. Its items use names distinct from the Edit menu's (suffix
    // 1 or 2, and "pm" for the Apply Style Sheet items), so the enabling rules can treat each copy
    // separately. The popup also adds Image Border, Refresh Thumbnails and JPEG Quality.
    EditPopup = new QMenu(this);
    EditPopup->setObjectName(QStringLiteral("EditPopup"));
    QMenu* menu = EditPopup;
    addItem(menu, "MoveUp2", QStringLiteral("Move &Left"));
    addItem(menu, "MoveDown2", QStringLiteral("Move &Right"));
    addItem(menu, "Delete2", QStringLiteral("D&elete"));
    addItem(menu, "Duplicate2", QStringLiteral("&Duplicate"));
    addItem(menu, "InsertBlank2", QStringLiteral("Insert &Blank"));
    setTag(addItem(menu, "InsertSpacer2", QStringLiteral("Insert &Spacer")), 1);
    addItem(menu, "SlideFullScreen1", QStringLiteral("Fill Screen"));
    addItem(menu, "CropImage2", QStringLiteral("Crop Image"));
    QMenu* effects = addSubmenu(menu, "Caption1", QStringLiteral("Caption Effects..."));
    addItem(effects, "CaptionFont1", QStringLiteral("Font"));
    addItem(effects, "CaptionColor1", QStringLiteral("Choose Background Color"));
    addItem(effects, "CaptionMatchBackground1", QStringLiteral("Match Background to Slide Background"));
    QMenu* apply = addSubmenu(menu, "pmApplyStyleSheet", QStringLiteral("Apply &Style Sheet..."));
    addItem(apply, "pmTransition", QStringLiteral("Transition"));
    addItem(apply, "pmBackground", QStringLiteral("Background"));
    addItem(apply, "pmDuration", QStringLiteral("Duration"));
    QMenu* caption = addSubmenu(apply, "pmCaption", QStringLiteral("Caption..."));
    addItem(caption, "pmCaptionJustification", QStringLiteral("Justification and Position"));
    addItem(caption, "pmCaptionFont", QStringLiteral("Font"));
    addItem(caption, "pmCaptionBorder", QStringLiteral("Border"));
    addItem(caption, "pmCaptionBackground", QStringLiteral("Background"));
    addItem(apply, "pmImageBorder", QStringLiteral("Image Border"));
    addItem(menu, "Zoom2", QStringLiteral("&Zoom"));
    menu->addSeparator();
    // The Distribute, Synchronize and JPEG Quality items start disabled, because they apply only
    // to particular selections.
    addItem(menu, "DistributeForeSound1", QStringLiteral("Distribute Sound Track &A Time"))
        ->setEnabled(false);
    addItem(menu, "DistributeBackSound1", QStringLiteral("Distribute Sound Track &B Time"))
        ->setEnabled(false);
    addItem(menu, "SyncForeSound1", QStringLiteral("Synchronize Sound Track A"))->setEnabled(false);
    addItem(menu, "SyncBackSound1", QStringLiteral("Synchronize Sound Track B"))->setEnabled(false);
    menu->addSeparator();
    addItem(menu, "ReplaceImage2", QStringLiteral("Replace Image"));
    addItem(menu, "DeleteImage2", QStringLiteral("Delete Image"));
    addItem(menu, "RefreshThumbnails1", QStringLiteral("Refresh Thumbnails"));
    addItem(menu, "JPEGCompression2", QStringLiteral("JPEG Quality"))->setEnabled(false);
    menu->addSeparator();
    addItem(menu, "SelectAll2", QStringLiteral("Select &All"));
    addItem(menu, "Cut2", QStringLiteral("Cu&t"));
    addItem(menu, "Copy2", QStringLiteral("&Copy"));
    addItem(menu, "Paste2", QStringLiteral("&Paste"));
    // Opening the popup runs the same Edit1Click rules as the Edit menu, so both menus show the
    // same enabled commands.
    connect(EditPopup, &QMenu::aboutToShow, this, &TSlideshowDesignForm::Edit1Click);
}

// Each button in the ToolButtons table is created, given its theme icon (or the style's icon when
// the theme lacks that name), and starts enabled or disabled as the table says.
void TSlideshowDesignForm::buildToolBar(QWidget* panel) {
    for (const TToolButtonInfo& b : ToolButtons())
        addToolButton(panel, b.Name, QLatin1String(b.Hint), ThemeIcon(QLatin1String(b.Icon), b.LastResort))
            ->setEnabled(b.StartsEnabled);

    // findChild looks up the button by the name it just received from the table, so a name changed
    // in one place but not the other gives a null pointer here.
    setTag(panel->findChild<QToolButton*>(QStringLiteral("btnInsertSpacer")), 1);
    // Loop and Run in a Window are checkable buttons, so their pressed state can show the matching
    // checked Run menu item.
    for (const char* toggle : {"btnLoop", "btnWindow"})
        panel->findChild<QToolButton*>(QLatin1String(toggle))->setCheckable(true);
    const struct {
        const char* name;
        void (TSlideshowDesignForm::*handler)();
    } handlers[] = {
        {"btnExport", &TSlideshowDesignForm::Export1Click},
        {"btnCDCompilation", &TSlideshowDesignForm::btnCDCompilationClick},
        {"btnVideoCenter", &TSlideshowDesignForm::btnVideoCenterClick},
        {"btnPreview", &TSlideshowDesignForm::btnPreviewClick},
        {"btnLoop", &TSlideshowDesignForm::btnLoopClick},
        {"btnRunFromStart", &TSlideshowDesignForm::RunFromStart1Click},
        {"btnRunFromSelectedSlide", &TSlideshowDesignForm::RunFromSelectedSlide1Click},
        {"btnWindow", &TSlideshowDesignForm::btnWindowClick},
        {"btnHelp", &TSlideshowDesignForm::HelpContents1Click},
    };
    // Each button's clicked(bool) signal goes to a handler that takes no argument. The Export, CD,
    // Video Center, Run and Help buttons share these handlers with their menu items.
    for (const auto& h : handlers)
        connect(panel->findChild<QToolButton*>(QLatin1String(h.name)), &QToolButton::clicked, this,
                h.handler);
}
