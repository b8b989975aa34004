/*
 * A dialog that shows a show's slides as one horizontal row of thumbnail cells and returns the
 * chosen slide's index. The caller sets Show and SlideIndex before showing it; on show the list is
 * refilled, the cell size is taken from the show's thumbnail size, the current slide is selected
 * and the layout is redone. Go stores the selected row in SlideIndex and accepts; Cancel rejects
 * and leaves SlideIndex as it was. A nested delegate paints every cell through DrawSlideListItem
 * with the show's style sheet.
 */
#include "player/GoToSlide.h"

#include "compose/DrawSlideListItem.h"
#include "model/FontDesc.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

// The starting size; FormResize then fixes the height to fit one row of cells and the buttons.
constexpr QSize kDesignClientSize(592, 191);
constexpr int kListLeft = 10;
constexpr int kButtonGap = 8;
constexpr int kBottomMargin = 6;

QFont cellFont() {
    return QFont(QStringLiteral("Arial"), 8);
}

} // namespace

// Draws each slide's cell as the designer's grid does.
class TGoToSlideForm::CellDelegate : public QStyledItemDelegate {
public:
    // Parented to the form, so Qt deletes it with the dialog.
    CellDelegate(TGoToSlideForm& form) : QStyledItemDelegate(&form), form_(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // With no show set the list is empty anyway, and nothing is drawn.
        if (!form_.Show)
            return;
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->setFont(cellFont());
        painter->setBrush(option.palette.color(selected ? QPalette::Highlight : QPalette::Button));
        // The brush set above, highlight or button colour, is the painter state DrawSlideListItem
        // is handed.
        DrawSlideListItem(*painter, form_.Show->Slides().Slide(index.row()), index.row(),
                          form_.Show->StyleSheet, selected,
                          TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return form_.cellSize();
    }

private:
    TGoToSlideForm& form_;
};

TGoToSlideForm::TGoToSlideForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Go To Slide..."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(kDesignClientSize);

    ImageListBox_ = new QListWidget(this);
    ImageListBox_->setViewMode(QListView::ListMode);
    ImageListBox_->setFlow(QListView::TopToBottom);
    // Top-to-bottom flow with wrapping in a list one cell high puts one cell per column, so slides
    // run left to right and only the horizontal scroll bar is needed.
    ImageListBox_->setWrapping(true);
    ImageListBox_->setUniformItemSizes(true);
    ImageListBox_->setSelectionMode(QAbstractItemView::SingleSelection);
    ImageListBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ImageListBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ImageListBox_->setItemDelegate(new CellDelegate(*this));
    QPalette palette = ImageListBox_->palette();
    // The list's background takes the button colour, matching the unselected cells.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    ImageListBox_->setPalette(palette);

    BitBtn1_ = new QPushButton(tr("&Go"), this);
    BitBtn1_->setDefault(true);
    BitBtn2_ = new QPushButton(tr("Cancel"), this);
    connect(BitBtn1_, &QPushButton::clicked, this, &TGoToSlideForm::BitBtn1Click);
    connect(BitBtn2_, &QPushButton::clicked, this, &QDialog::reject);
}

QSize TGoToSlideForm::cellSize() const {
    return QSize(CellWidth, itemHeight());
}

// A cell: the thumbnail and two lines of text below it.
int TGoToSlideForm::itemHeight() const {
    // Example: a thumbnail of 96 and a font line of 14 give 96 + 28 + 26 = 150.
    return CellHeight + 2 * QFontMetrics(cellFont()).height() + 26;
}

void TGoToSlideForm::showEvent(QShowEvent* e) {
    FormShow();
    QDialog::showEvent(e);
}

void TGoToSlideForm::FormShow() {
    ImageListBox_->clear();
    if (Show) {
        for (int i = 0; i < Show->Slides().Count(); ++i)
            ImageListBox_->addItem(Show->Slides().Text(i));
        // The 16 extra pixels widen the cell round its thumbnail; 96 gives 112. Without a show the
        // cell keeps its previous size.
        CellWidth = Show->ThumbnailSize + 16;
        CellHeight = Show->ThumbnailSize;
    }
    // An index outside the list leaves no current row, so Go then keeps SlideIndex.
    if (SlideIndex >= 0 && SlideIndex < ImageListBox_->count())
        ImageListBox_->setCurrentRow(SlideIndex);
    FormResize();
}

void TGoToSlideForm::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    FormResize();
}

// One row of cells as high as a cell, the buttons below it, the window closing round them.
void TGoToSlideForm::FormResize() {
    const int scrollBar = ImageListBox_->horizontalScrollBar()->sizeHint().height();
    // One cell plus the scroll bar and the frame on both sides, so exactly one row of cells fits.
    const int listHeight = itemHeight() + scrollBar + 2 * ImageListBox_->frameWidth();
    // 10 pixels of margin on the left and 12 on the right.
    ImageListBox_->setGeometry(kListLeft, kListLeft, width() - 12 - kListLeft, listHeight);
    ImageListBox_->setGridSize(cellSize());
    const int buttonsTop = ImageListBox_->geometry().bottom() + 1 + kButtonGap;
    const QSize button = BitBtn1_->sizeHint().expandedTo(QSize(75, 25));
    // The two buttons sit either side of the middle with 8 pixels between them.
    BitBtn1_->setGeometry(width() / 2 - button.width() - 4, buttonsTop, button.width(), button.height());
    BitBtn2_->setGeometry(width() / 2 + 4, buttonsTop, button.width(), button.height());
    const int clientHeight = buttonsTop + button.height() + kBottomMargin;
    // setFixedHeight raises another resize event and so another FormResize; the check ends that
    // round once the height matches.
    if (height() != clientHeight)
        setFixedHeight(clientHeight);
}

void TGoToSlideForm::BitBtn1Click() {
    // A current row that is not selected does not change SlideIndex, yet the dialog still accepts.
    if (ImageListBox_->currentRow() >= 0 && ImageListBox_->currentItem()->isSelected())
        SlideIndex = ImageListBox_->currentRow();
    accept();
}
