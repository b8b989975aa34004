/*
 * Splits a sound track's playing time among the slides first_..last_, in a grid of names and
 * times. FormShow fills the grid from the slides and derives playingTime_ from the file's length
 * and the track's stop and start points. Distribute writes equal shares. Edits keep the total
 * fixed: SelectCell is reached from cell changes, clicks, Enter and focus loss. It remembers the
 * value of the cell being entered and, when that cell is left, moves the change onto the last
 * slide's time. Cell, setCell and SelectCell use 1-based rows with row 0 as the header; the
 * table's rows are 0-based. OK writes the times and durations into the slides.
 */
#include "designer/DistSoundTimeForm.h"

#include "base/MessageService.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "model/SlideSound.h"
#include "platform/SoundDecoder.h"
#include "platform/SoundLibrary.h"
#include "player/Sound.h"
#include "widgets/FormMemory.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr int kGap = 8;
constexpr int kHeaderHeight = 16;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kRowHeight = 16;
// The text of a cell that is neither fixed nor selected stands this far from its right edge.
constexpr int kCellTextMargin = 2;

const QStringList kExplanation = {
    QStringLiteral("The grid at the right shows the timings for the slides you've selected."),
    QStringLiteral(" "),
    QStringLiteral(
        "Click the \"Distribute\" button to distribute the playback time of your sound file equally "
        "among all the slides. You can change the timings of all the slides except the last, which "
        "changes automatically to ensure the total time equals the playback time."),
    QStringLiteral("Press Ok to accept the new timings, or Cancel to reject them."),
};

// The sound's length in ms, read from the file itself: the output need not be started for it. A
// file that cannot be read counts as a sound of no length.
int soundFileLength(const QString& path) {
    QString error;
    // The decoder is opened only to read its length. A negative length clamps to 0, and one beyond
    // int clamps to the int maximum.
    const std::unique_ptr<lvsound::SoundDecoder> decoder =
        lvsound::openSoundDecoder(path, lvsound::SoundLibrary::kRealtimeRate, error);
    if (!decoder)
        return 0;
    return static_cast<int>(
        std::clamp<std::int64_t>(decoder->lengthMs(), 0, std::numeric_limits<int>::max()));
}

// The lines a text takes in a box of width pixels, wrapped at word boundaries.
int wrappedLineCount(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    while (true) {
        // Each createLine takes the next wrapped line, and an invalid line means the text is used
        // up. The width is at least 1, so a zero width still lets the layout advance. Empty text
        // counts as one line.
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(width, 1));
        ++lines;
    }
    layout.endLayout();
    return std::max(lines, 1);
}

} // namespace

// The time cells' editor (at most six digits; Enter and Esc belong to the dialog) and the grid's
// drawing: the name column like a fixed cell, times right-aligned, the last slide's time on red.
class TTimeCellDelegate : public QStyledItemDelegate {
public:
    explicit TTimeCellDelegate(TDistSoundTimeForm* form) : QStyledItemDelegate(form), form_(form) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("TimeEditor"));
        editor->setFrame(false);
        // The pattern also allows an empty text, so a cell can be emptied; SelectCell then puts
        // the old value back.
        const QRegularExpression digits(QStringLiteral("[0-9]{0,%1}").arg(TDistSoundTimeForm::kTimeDigits));
        editor->setValidator(new QRegularExpressionValidator(digits, editor));
        // editor_ is a QPointer, so it turns null by itself if the editor is deleted without
        // passing through destroyEditor.
        editor_ = editor;
        editorIndex_ = index;
        return editor;
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        if (editor == editor_) {
            editor_ = nullptr;
            editorIndex_ = QPersistentModelIndex();
        }
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    // The open editor and its cell (view coordinates); null when no cell is being edited.
    QLineEdit* Editor() const { return editor_; }
    QModelIndex EditorIndex() const { return editor_ ? QModelIndex(editorIndex_) : QModelIndex(); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool fixed = index.column() == 0;
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        // Selected time cells keep the style's default look; the name column never takes it.
        if (selected && !fixed) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QPalette& palette = option.palette;
        const QString text = index.data(Qt::DisplayRole).toString();
        painter->save();
        if (fixed) {
            painter->fillRect(option.rect, palette.color(QPalette::Button));
            painter->setPen(palette.color(QPalette::Active, QPalette::ButtonText));
            painter->drawText(option.rect.adjusted(kCellTextMargin, 0, 0, 0),
                              Qt::AlignLeft | Qt::AlignVCenter, text);
        } else {
            // The last row is red because its time follows from the others and cannot be edited.
            const bool lastRow = index.row() == index.model()->rowCount() - 1;
            painter->fillRect(option.rect,
                              lastRow ? QColor(Qt::red) : palette.color(QPalette::Active, QPalette::Base));
            painter->setPen(palette.color(QPalette::Active, QPalette::Text));
            painter->drawText(option.rect.adjusted(0, 0, -kCellTextMargin, 0),
                              Qt::AlignRight | Qt::AlignVCenter, text.trimmed());
        }
        painter->restore();
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            // Return, Enter and Escape are consumed here, so the base delegate neither commits nor
            // closes the editor. The dialog's own handlers decide what happens instead.
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                form_->EnterPressed();
                return true;
            case Qt::Key_Escape:
                form_->EscapePressed();
                return true;
            default:
                break;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TDistSoundTimeForm* form_;
    mutable QPointer<QLineEdit> editor_;
    mutable QPersistentModelIndex editorIndex_;
};

TDistSoundTimeForm::TDistSoundTimeForm(QWidget* parent, TSettings settings)
    : QDialog(parent), settings_(std::move(settings)) {
    FormCreate();
}

// The focus moves while the controls are torn down: the dialog stops watching it first.
TDistSoundTimeForm::~TDistSoundTimeForm() {
    // Without this, focus changes during teardown would reach focusChanged and touch the grid
    // while it is being destroyed.
    disconnect(focusWatch_);
}

void TDistSoundTimeForm::FormCreate() {
    setObjectName(QStringLiteral("TDistSoundTimeForm"));
    setWindowTitle(QStringLiteral("Distribute Sound Time"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setProperty("HelpContext", kHelpContext);
    setFixedSize(kClientWidth, kClientHeight);

    lbHeader = new QLabel(this);
    lbHeader->setObjectName(QStringLiteral("lbHeader"));
    lbHeader->setGeometry(kGap, kGap / 2, kClientWidth - 2 * kGap, kHeaderHeight);

    StringGrid1 = new QTableWidget(0, 2, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setFrameShape(QFrame::Box);
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("   Slide"), QStringLiteral("Time (ms)")});
    StringGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->horizontalHeader()->setHighlightSections(false);
    StringGrid1->verticalHeader()->hide();
    // Rows are 16 pixels high where the font fits; a larger desktop font makes them taller.
    const int rowHeight = std::max(kRowHeight, StringGrid1->fontMetrics().height() + 2);
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setDefaultSectionSize(rowHeight);
    StringGrid1->horizontalHeader()->setFixedHeight(rowHeight);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The editor opens as soon as a cell becomes current, not only on a key press or click.
    StringGrid1->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::AllEditTriggers);
    StringGrid1->setTabKeyNavigation(true);
    StringGrid1->setWordWrap(false);
    delegate_ = new TTimeCellDelegate(this);
    StringGrid1->setItemDelegate(delegate_);

    const QFontMetrics metrics = StringGrid1->fontMetrics();
    const int nameWidth = metrics.horizontalAdvance(QString(28, QLatin1Char('A')));
    const int timeWidth = metrics.horizontalAdvance(QStringLiteral("Time (ms)  "));
    StringGrid1->setColumnWidth(0, nameWidth);
    StringGrid1->setColumnWidth(1, timeWidth);
    // The grid is as wide as both columns, the always-shown vertical scroll bar, both frame sides
    // and 3 pixels more.
    const int gridWidth = nameWidth + timeWidth + StringGrid1->verticalScrollBar()->sizeHint().width() + 3 +
                          2 * StringGrid1->frameWidth();
    // With kGap 8 and kHeaderHeight 16, the grid starts at 4 + 16 + 4 = 24.
    const int gridTop = kGap / 2 + kHeaderHeight + kGap / 2;
    StringGrid1->setGeometry(kGap, gridTop, gridWidth, kClientHeight - gridTop - kGap);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setPlainText(kExplanation.join(QLatin1Char('\n')));
    Memo1->setFrameShape(QFrame::Box);
    const int memoLeft = StringGrid1->geometry().right() + 1 + kGap;
    const int memoWidth = kClientWidth - memoLeft - kGap;

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);

    btnDistribute = new QPushButton(QStringLiteral("&Distribute"), this);
    btnDistribute->setObjectName(QStringLiteral("btnDistribute"));
    btnOk = new QPushButton(QStringLiteral("&OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    // The buttons stand centred under the memo, at the bottom; the memo is as tall as its wrapped
    // lines, leaving room for the largest thumbnail between them.
    const int buttonLeft = memoLeft + (memoWidth - kButtonWidth) / 2;
    // The three buttons and the two gaps between them end kGap above the bottom. Their tops are at
    // H-99, H-66 and H-33, and the last one ends at H-8, where H is kClientHeight.
    int buttonTop = kClientHeight - kGap - 3 * kButtonHeight - 2 * kGap;
    for (QPushButton* button : {btnDistribute, btnOk, btnCancel}) {
        button->setGeometry(buttonLeft, buttonTop, kButtonWidth, kButtonHeight);
        buttonTop += kButtonHeight + kGap;
    }
    const int textWidth =
        memoWidth - 2 * Memo1->frameWidth() - 2 * static_cast<int>(Memo1->document()->documentMargin());
    int lines = 0;
    for (const QString& paragraph : kExplanation)
        lines += wrappedLineCount(paragraph, Memo1->font(), textWidth);
    const int memoHeight = lines * Memo1->fontMetrics().lineSpacing() + 2 * Memo1->frameWidth() +
                           2 * static_cast<int>(Memo1->document()->documentMargin());
    // This is room for the thumbnail panel, sized like the panel in FormShow: a thumbnail side
    // plus 4.
    const int largestPanel = 120 + 4;
    const int memoRoom = btnDistribute->y() - gridTop - 2 * kGap - largestPanel;
    // The memo is at least three button heights tall even with little room. The std::max keeps the
    // clamp's upper bound from falling below its lower bound.
    Memo1->setGeometry(memoLeft, gridTop, memoWidth,
                       std::clamp(memoHeight, 3 * kButtonHeight, std::max(memoRoom, 3 * kButtonHeight)));

    StringGrid1->viewport()->installEventFilter(this);
    // The signal gives 0-based rows; SelectCell takes 1-based rows.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        if (row >= 0 && column >= 0)
            SelectCell(column, row + 1);
    });
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, &TDistSoundTimeForm::focusChanged);
    connect(btnDistribute, &QPushButton::clicked, this, &TDistSoundTimeForm::btnDistributeClick);
    connect(btnOk, &QPushButton::clicked, this, &TDistSoundTimeForm::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen())
        move(screen->availableGeometry().center() - rect().center());
    (new TFormMemory(this, settings_))->Loaded();
}

int TDistSoundTimeForm::SlideCount() const {
    // If last_ is below first_, the count is 0, so FormShow rejects the dialog.
    return std::max(last_ - first_ + 1, 0);
}

TSlide* TDistSoundTimeForm::slideOfRow(int row) const {
    // Row 1 is slide first_, and row n is slide last_.
    return show_ ? show_->Slides().Slide(first_ + row - 1) : nullptr;
}

int TDistSoundTimeForm::Row() const {
    return StringGrid1->currentRow() + 1;
}

int TDistSoundTimeForm::Col() const {
    return StringGrid1->currentColumn();
}

bool TDistSoundTimeForm::CanSelect(int column, int row) const {
    // Only the time cells of rows 1..n-1 can be selected; the last row's time is always derived.
    return column == 1 && row >= 1 && row < SlideCount();
}

QString TDistSoundTimeForm::Cell(int column, int row) const {
    if (row == 0)
        return StringGrid1->horizontalHeaderItem(column)->text();
    const QModelIndex index = StringGrid1->model()->index(row - 1, column);
    // While a cell's editor is open, its typed text counts as the cell's value before it is
    // committed.
    if (QLineEdit* editor = delegate_->Editor(); editor && delegate_->EditorIndex() == index)
        return editor->text();
    const QTableWidgetItem* item = StringGrid1->item(row - 1, column);
    return item ? item->text() : QString();
}

// Row 0 (the header) and rows without an item are ignored.
void TDistSoundTimeForm::setCell(int column, int row, const QString& text) {
    if (row < 1)
        return;
    QTableWidgetItem* item = StringGrid1->item(row - 1, column);
    if (!item)
        return;
    item->setText(text);
    const QModelIndex index = StringGrid1->model()->index(row - 1, column);
    // The open editor is updated too, so a later commit does not write its stale text back.
    if (QLineEdit* editor = delegate_->Editor(); editor && delegate_->EditorIndex() == index)
        editor->setText(text);
}

bool TDistSoundTimeForm::cellNumber(int column, int row, int& value) const {
    bool ok = false;
    // Text that is empty or not a number fails, and value is left unchanged.
    const int number = Cell(column, row).trimmed().toInt(&ok);
    if (ok)
        value = number;
    return ok;
}

void TDistSoundTimeForm::commitEditor() {
    QLineEdit* editor = delegate_->Editor();
    const QModelIndex index = delegate_->EditorIndex();
    // Only text that differs from the item is copied, so an unchanged cell is not rewritten.
    if (!editor || !index.isValid())
        return;
    if (QTableWidgetItem* item = StringGrid1->item(index.row(), index.column());
        item && item->text() != editor->text())
        item->setText(editor->text());
}

// ---- Showing ----

void TDistSoundTimeForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormShow runs on the first show only; a later show after a hide does nothing.
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void TDistSoundTimeForm::FormShow() {
    if (!show_ || !track_ || SlideCount() < 1 || !slideOfRow(1) || !slideOfRow(SlideCount())) {
        // The reject is queued so that it runs once exec's event loop is running.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    const int side = show_->ThumbnailSize + 4;
    Panel1->setGeometry(Memo1->x() + (Memo1->width() - side) / 2, Memo1->geometry().bottom() + 1 + kGap, side,
                        side);
    Image1->setGeometry(Panel1->contentsRect());

    fillGrid();

    // For example, a length of 60000 with StopPoint 50000 and StartPoint 2000 gives 48000. A
    // StopPoint of 0 or one at or past the end leaves the file's length.
    std::int64_t length = soundFileLength(track_->FileName);
    if (track_->StopPoint > 0 && track_->StopPoint < length)
        length = track_->StopPoint;
    playingTime_ = static_cast<int>(std::clamp<std::int64_t>(
        length - track_->StartPoint, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    InitSoundSystem(kSoundBufferMs);
    lbHeader->setText(QStringLiteral("File ") + track_->FileNamePart() + QStringLiteral(": ") +
                      QString::number(playingTime_) + QStringLiteral(" msec."));

    // Every slide needs at least kSlideMinimumMs. The 64-bit product cannot overflow for a large
    // count.
    if (static_cast<std::int64_t>(playingTime_) < static_cast<std::int64_t>(SlideCount()) * kSlideMinimumMs) {
        // Told once the dialog is up, then it closes: a dialog cannot end while it is being shown.
        QTimer::singleShot(0, this, [this] {
            ErrorBox(
                QStringLiteral("Error"),
                QStringLiteral("The sound file duration is insufficient to distribute the selected slides."));
            reject();
        });
    }
}

void TDistSoundTimeForm::fillGrid() {
    const int n = SlideCount();
    StringGrid1->setRowCount(n);
    for (int row = 1; row <= n; ++row) {
        const TSlide* slide = slideOfRow(row);
        const QString name = slide->FileName.isEmpty() ? QStringLiteral("(blank)") : slide->FileNamePart();
        auto* nameItem = new QTableWidgetItem(name);
        nameItem->setFlags(Qt::NoItemFlags);
        auto* timeItem = new QTableWidgetItem(QString::number(slide->Additional_Time));
        // The last row gets no flags, so it can be neither selected nor edited.
        timeItem->setFlags(row < n ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                   : Qt::NoItemFlags);
        StringGrid1->setItem(row - 1, 0, nameItem);
        StringGrid1->setItem(row - 1, 1, timeItem);
    }
    // Making row 1 current emits currentCellChanged, so SelectCell remembers row 1's value as the
    // starting point.
    selectTimeCell(1);
}

void TDistSoundTimeForm::selectTimeCell(int row) {
    StringGrid1->setCurrentCell(row - 1, 1);
}

// ---- Cell entry and exit ----

bool TDistSoundTimeForm::SelectCell(int column, int row) {
    // selecting_ stops re-entry, for example when setCell or a focus change signals again while a
    // cell is being settled.
    if (selecting_)
        return false;
    selecting_ = true;
    commitEditor();
    const int n = SlideCount();
    // For example, a cell entered at 3000 and left at 2500, with the last slide at 4000, makes the
    // last slide 3000 + 4000 - 2500 = 4500.
    if (rememberedRow_ > 0) {
        int current = 0;
        int lastTime = 0;
        if (cellNumber(rememberedColumn_, rememberedRow_, current)) {
            // The last slide takes the difference, so the total stays as it was.
            if (cellNumber(1, n, lastTime))
                setCell(1, n, QString::number(rememberedValue_ + lastTime - current));
        } else {
            // An emptied cell gets its value back, so no time is ever left blank.
            setCell(rememberedColumn_, rememberedRow_, QString::number(rememberedValue_));
        }
    }
    const bool canSelect = CanSelect(column, row);
    // A cell that cannot be selected, such as a name or the last row, leaves the focus where it
    // was, so the current cell is remembered instead.
    const int rememberColumn = canSelect ? column : Col();
    const int rememberRow = canSelect ? row : Row();
    int value = 0;
    if (rememberRow > 0 && cellNumber(rememberColumn, rememberRow, value)) {
        rememberedValue_ = value;
        rememberedColumn_ = rememberColumn;
        rememberedRow_ = rememberRow;
    } else {
        // When there is no number to remember, the next time a cell is left nothing is moved.
        rememberedValue_ = 0;
        rememberedColumn_ = -1;
        rememberedRow_ = -1;
    }
    if (canSelect)
        showSlide(row);
    selecting_ = false;
    return canSelect;
}

void TDistSoundTimeForm::EnterPressed() {
    // Enter settles the current cell against its remembered value, then remembers the new value,
    // so the cell can be edited again from there.
    SelectCell(Col(), Row());
}

void TDistSoundTimeForm::EscapePressed() {
    // Escape puts back the value the cell had on entry, both in its item and in the open editor.
    if (rememberedRow_ > 0)
        setCell(rememberedColumn_, rememberedRow_, QString::number(rememberedValue_));
}

void TDistSoundTimeForm::showSlide(int row) {
    const TSlide* slide = slideOfRow(row);
    if (!slide || !show_)
        return;
    QImage picture = slide->GetThumbnail();
    if (picture.isNull()) {
        // A slide without thumbnail shows its background as the show draws it.
        TSlide working;
        working.ApplyStyleSheet(*slide, show_->StyleSheet, false);
        // A label with no size yet still gets a 1×1 picture.
        const QSize size = Image1->size().isEmpty() ? QSize(1, 1) : Image1->size();
        picture = QImage(size, QImage::Format_RGB32);
        QPainter painter(&picture);
        working.Background.Draw(painter, size.width(), size.height());
    }
    Image1->setPixmap(QPixmap::fromImage(picture));
}

// A click on a cell that cannot be selected still leaves the edited cell.
bool TDistSoundTimeForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StringGrid1->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QModelIndex index =
            StringGrid1->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // Selectable cells are settled through currentCellChanged. A click on any other cell is
        // settled here, as leaving the edited cell.
        if (index.isValid() && !CanSelect(index.column(), index.row() + 1))
            SelectCell(index.column(), index.row() + 1);
    }
    return QDialog::eventFilter(watched, event);
}

bool TDistSoundTimeForm::inGrid(const QWidget* widget) const {
    return widget && (widget == StringGrid1 || StringGrid1->isAncestorOf(widget));
}

void TDistSoundTimeForm::focusChanged(QWidget* old, QWidget* now) {
    // When the focus leaves the grid, the edited cell is settled as if the user had left it.
    if (inGrid(old) && !inGrid(now))
        SelectCell(Col(), Row());
    // The time cell's editor stays open while the grid has the focus.
    if (now == StringGrid1) {
        QTimer::singleShot(0, this, [this] {
            const QModelIndex current = StringGrid1->currentIndex();
            // The check runs on a later turn of the event loop and edits only if the grid still
            // has the focus, no editor is open and the current cell can be selected.
            if (StringGrid1->hasFocus() && !delegate_->Editor() && CanSelect(Col(), Row()))
                StringGrid1->edit(current);
        });
    }
}

// ---- Commands ----

void TDistSoundTimeForm::btnDistributeClick() {
    const int n = SlideCount();
    if (n < 1 || !slideOfRow(1))
        return;
    // For example, playingTime_ 10003, four slides and a 500 ms transition give share 2500: rows 2
    // and 3 get 2500, row 1 gets 3000 and row 4 gets 2503. With one slide, row 1 is overwritten by
    // row n's value, share + remainder = playingTime_.
    const int share = playingTime_ / n;
    const int transition = slideOfRow(1)->Transition.Milliseconds;
    for (int row = 2; row <= n; ++row)
        setCell(1, row, QString::number(share));
    setCell(1, 1, QString::number(share + transition));
    setCell(1, n, QString::number(share + playingTime_ % n));
    // Row 1 is entered again with the value it now holds, so leaving it keeps the total.
    rememberedValue_ = share + transition;
    rememberedColumn_ = 1;
    rememberedRow_ = 1;
    StringGrid1->viewport()->update();
    selectTimeCell(1);
    StringGrid1->setFocus();
}

void TDistSoundTimeForm::btnOkClick() {
    if (!show_ || !track_ || SlideCount() < 1)
        return;
    // The cell being edited counts as left.
    SelectCell(Col(), Row());
    const int n = SlideCount();
    for (int row = 1; row <= n; ++row) {
        TSlide* slide = slideOfRow(row);
        slide->Style_Sheet_Options.Exclude(ssDuration);
        if (row < n) {
            int time = slide->Additional_Time;
            // A cell that is not a number leaves the slide's old Additional_Time.
            cellNumber(1, row, time);
            slide->Duration = sdTimeElapsed;
            slide->Additional_Time = time;
            // The transition leaves the slide at least 500 ms of its time, and never drops below 1 ms.
            slide->Transition.Milliseconds =
                std::min(slide->Transition.Milliseconds, std::max(time - kSlideMinimumMs, 1));
        } else {
            // Track number 0 ends the slide with the foreground sound; any other number ends it
            // with the background sound.
            slide->Duration = track_->TrackNumber == 0 ? sdForeSoundEnded : sdBackSoundEnded;
            slide->Additional_Time = 0;
        }
    }
    show_->Modified = true;
    accept();
}

bool DistributeSoundTime(QWidget* parent, TSlideShow& show, int first, int last, TSlideSound& track,
                         TSettings settings) {
    // The dialog runs modally on the stack. It is accepted only through btnOkClick, which has
    // already written the slides.
    TDistSoundTimeForm dialog(parent, std::move(settings));
    dialog.SetShow(&show);
    dialog.SetFirst(first);
    dialog.SetLast(last);
    dialog.SetTrack(&track);
    return dialog.exec() == QDialog::Accepted;
}
