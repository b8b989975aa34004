/*
 * Shows one list line per slide of the show, built from the timing statistics the player left in
 * the slides, plus their total. The first showEvent calls FormShow, which fills the lines and then
 * fitColumns widens the window. Each line keeps its slide number, spare milliseconds and status
 * picture as data on its picture column, and the static readers, SortBy and lvAuditClick work only
 * from that data, never from the slides. SortBy reorders the lines and a click hands the line's
 * slide index to the designer's callback. Closing goes through done, which emits Released and
 * schedules deletion once.
 */
#include "designer/AuditDisplayForm.h"

#include "base/FilePaths.h"
#include "model/Slide.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// Where a line keeps its record and its picture.
constexpr int kNumberRole = Qt::UserRole;
// All three roles live on the picture column, so the readers below need only that one cell.
constexpr int kSpareRole = Qt::UserRole + 1;
constexpr int kPictureRole = Qt::UserRole + 2;

// Icon edge in pixels; the picture column is a little wider so the circle is not clipped.
constexpr int kPictureSize = 12;
constexpr int kPictureColumnWidth = 18;
constexpr int kSlideColumnMinWidth = 200;
// The frame of the desktop round the window, until the window has its own.
constexpr int kFrameAllowance = 16;

// The status pictures: green for "Ok", amber for "Tight", red for "Late".
QIcon statusIcon(int picture) {
    // Indexed by TStatusPicture, so only spOk, spTight and spLate may be passed; callers skip
    // spNone.
    static const QColor colours[] = {QColor(0, 160, 0), QColor(230, 170, 0), QColor(210, 0, 0)};
    QPixmap pixmap(kPictureSize, kPictureSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(colours[picture]);
    // The half-pixel inset and the one-pixel-smaller size keep the one-pixel outline wholly inside
    // the 12 x 12 pixmap.
    painter.drawEllipse(QRectF(0.5, 0.5, kPictureSize - 1, kPictureSize - 1));
    return QIcon(pixmap);
}

// Additional_Time is written into the text for every rule except Enter pressed, where it is not
// used.
QString durationText(const TSlide& slide) {
    const QString t = QString::number(slide.Additional_Time);
    switch (slide.Duration) {
    case sdEnterPressed:
        return QStringLiteral("Enter pressed");
    case sdTimeElapsed:
        return t + QStringLiteral(" ms.");
    case sdForeSoundEnded:
        return QStringLiteral("Sound track A ends plus ") + t + QStringLiteral(" ms.");
    case sdBackSoundEnded:
        return QStringLiteral("Sound track B ends plus ") + t + QStringLiteral(" ms.");
    case sdForeSoundSync:
        return QStringLiteral("Sound track A reaches ") + t + QStringLiteral(" ms.");
    case sdBackSoundSync:
        return QStringLiteral("Sound track B reaches ") + t + QStringLiteral(" ms.");
    }
    // Reached only for a Duration value outside the six rules.
    return QStringLiteral("unknown");
}

} // namespace

TAuditDisplayForm::TAuditDisplayForm(TSlideShow* show, std::function<void(int index)> selectSlide)
    : QDialog(nullptr), show_(show), selectSlide_(std::move(selectSlide)) {
    setObjectName(QStringLiteral("TAuditDisplayForm"));
    setWindowTitle(QStringLiteral("Audit Results"));
    setProperty("HelpContext", kHelpContext);
    setModal(false);
    resize(kWidth, kHeight);

    lvAudit = new QTreeWidget(this);
    lvAudit->setObjectName(QStringLiteral("lvAudit"));
    lvAudit->setRootIsDecorated(false);
    lvAudit->setItemsExpandable(false);
    lvAudit->setUniformRowHeights(true);
    lvAudit->setSelectionMode(QAbstractItemView::SingleSelection);
    lvAudit->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvAudit->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvAudit->setIconSize(QSize(kPictureSize, kPictureSize));
    lvAudit->setHeaderLabels({QString(), QStringLiteral("Slide Number"), QStringLiteral("Slide"),
                              QStringLiteral("Duration Type"), QStringLiteral("Audit Status"),
                              QStringLiteral("Millecs to Spare")});
    QHeaderView* header = lvAudit->header();
    // Sorting is done by SortBy on a header click, not by the view, so the view's own sort
    // indicator stays hidden.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(kPictureColumnWidth);
    header->resizeSection(colPicture, kPictureColumnWidth);
    header->resizeSection(colSlide, kSlideColumnMinWidth);

    lblTotMsToSpare = new QLabel(this);
    lblTotMsToSpare->setObjectName(QStringLiteral("lblTotMsToSpare"));
    BitBtn1 = new QPushButton(QStringLiteral("&Close"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // As the default button, Enter closes the window.
    BitBtn1->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvAudit, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblTotMsToSpare, 1);
    bottom->addWidget(BitBtn1);
    layout->addLayout(bottom);

    connect(header, &QHeaderView::sectionClicked, this, &TAuditDisplayForm::SortBy);
    connect(lvAudit, &QTreeWidget::itemClicked, this, &TAuditDisplayForm::lvAuditClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);
}

TAuditDisplayForm::~TAuditDisplayForm() = default;

int TAuditDisplayForm::StatusPicture(const QTreeWidgetItem& line) {
    return line.data(colPicture, kPictureRole).toInt();
}

int TAuditDisplayForm::SlideNumber(const QTreeWidgetItem& line) {
    return line.data(colPicture, kNumberRole).toInt();
}

int TAuditDisplayForm::Spare(const QTreeWidgetItem& line) {
    return line.data(colPicture, kSpareRole).toInt();
}

// Lines are built on the first show only; showing the window again keeps them and their order.
void TAuditDisplayForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

// The window goes once the user closes it; whoever holds it lets go now.
void TAuditDisplayForm::done(int result) {
    // The base class hides the window first; the flag then makes sure Released is emitted and
    // deletion scheduled only once, however many times done is reached.
    QDialog::done(result);
    if (released_)
        return;
    released_ = true;
    emit Released();
    deleteLater();
}

void TAuditDisplayForm::FormShow() {
    // A fresh list starts unsorted, so the next header click sorts ascending.
    sortToggle_ = false;
    lvAudit->clear();
    qint64 total = 0;
    // With no show the list stays empty and the total reads 0.
    const int count = show_ ? show_->Slides().Count() : 0;
    // The first slide of a run has nothing before it to measure against, unless the show
    // looped back to it.
    if (count > 0 && show_->Slides().Slide(0)->PlayCount < 2)
        show_->Slides().Slide(0)->PlayState = TPlayState::NotApplicable;
    // i is 1-based, matching the slide numbers shown and stored; the slide is at i - 1.
    for (int i = 1; i <= count; ++i) {
        TSlide& slide = *show_->Slides().Slide(i - 1);
        auto* line = new QTreeWidgetItem(lvAudit);
        // Padded to four characters, so 7 reads "   7".
        line->setText(colNumber, QString::asprintf("%4d", i));
        if (slide.Spacer) {
            line->setText(colSlide, QStringLiteral("(Spacer)"));
            slide.PlayState = TPlayState::NotApplicable;
        } else if (slide.FileName.isEmpty()) {
            line->setText(colSlide, QStringLiteral("(Blank)"));
        } else {
            line->setText(colSlide, ExtractFileName(slide.FileName).toLower());
        }
        if (slide.Duration == sdEnterPressed)
            slide.PlayState = TPlayState::NotApplicable;
        line->setText(colDuration, durationText(slide));

        int picture = spNone;
        QString status;
        // A slide that played late is graded even when its state is not Measured. For example,
        // PlayTime 1500 gives "Ok", 1499 gives "Tight" and -1 gives "Late".
        if (slide.PlayState == TPlayState::Measured || slide.PlayedLate) {
            const int spare = slide.PlayTime;
            if (spare >= kComfortableMs) {
                status = QStringLiteral("Ok");
                picture = spOk;
            } else if (spare < 0) {
                status = QStringLiteral("Late");
                picture = spLate;
            } else {
                status = QStringLiteral("Tight");
                picture = spTight;
            }
            line->setText(colSpare, QString::number(spare));
            // Only graded slides add to the total; N/A and Unknown lines leave it unchanged.
            total += spare;
        } else {
            status = slide.PlayState == TPlayState::NotApplicable ? QStringLiteral("N/A")
                                                                  : QStringLiteral("Unknown");
        }
        if (slide.PlayedLate) {
            // With 2000 ms to spare but played late, the status becomes "Ok, but transition time
            // exceeds duration" and the picture turns red.
            status += (picture == spOk ? QStringLiteral(", but") : QStringLiteral(", and")) +
                      QStringLiteral(" transition time exceeds duration");
            picture = spLate;
        }
        line->setText(colStatus, status);
        if (picture != spNone)
            line->setIcon(colPicture, statusIcon(picture));
        line->setData(colPicture, kPictureRole, picture);
        line->setData(colPicture, kNumberRole, i);
        // The spare is stored for every line, graded or not, and this stored value is what sorting
        // by spare compares.
        line->setData(colPicture, kSpareRole, slide.PlayTime);
    }
    lblTotMsToSpare->setText(QStringLiteral("Total Millisecs to Spare = ") + QString::number(total));
    fitColumns();
}

// Every column as wide as its heading and its widest text ("Slide" at least 200 pixels), and the
// window as wide as the columns need, as far as the screen allows; beyond that the list scrolls.
void TAuditDisplayForm::fitColumns() {
    QHeaderView* header = lvAudit->header();
    for (int column : {colNumber, colSlide, colDuration, colStatus, colSpare})
        lvAudit->resizeColumnToContents(column);
    header->resizeSection(colPicture, kPictureColumnWidth);
    header->resizeSection(colSlide, std::max(header->sectionSize(colSlide), kSlideColumnMinWidth));

    const QMargins margins = layout()->contentsMargins();
    // The vertical scroll bar's width is always allowed for, so a scroll bar appearing never hides
    // the last column.
    const int listWidth = header->length() + 2 * lvAudit->frameWidth() +
                          lvAudit->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lvAudit);
    // For example, a 600-pixel list with 9-pixel margins on each side wants 618, capped on a
    // 1024-wide screen at 1008.
    int wanted = listWidth + margins.left() + margins.right();
    const QScreen* shownOn = screen();
    const QRect area = shownOn ? shownOn->availableGeometry() : QRect();
    if (area.isValid())
        wanted = std::min(wanted, area.width() - kFrameAllowance);
    // The window is only ever widened here, never narrowed.
    if (wanted <= width())
        return;
    resize(wanted, height());
    // Grown to the right, the window stays on the screen.
    if (area.isValid() && frameGeometry().right() > area.right())
        move(std::max(area.left(), area.right() + 1 - frameGeometry().width()), y());
}

// Only the slide number and the spare time order the lines; other columns leave the order as it
// is (a stable sort, where all lines compare equal).
void TAuditDisplayForm::SortBy(int column) {
    // Every click flips the direction, whichever column was clicked before.
    sortColumn_ = column;
    sortToggle_ = !sortToggle_;
    std::vector<QTreeWidgetItem*> lines;
    while (lvAudit->topLevelItemCount() > 0)
        lines.push_back(lvAudit->takeTopLevelItem(0));
    const bool ascending = sortToggle_;
    std::stable_sort(lines.begin(), lines.end(), [column, ascending](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        if (column == colNumber)
            return SlideNumber(*a) < SlideNumber(*b);
        if (column == colSpare)
            return ascending ? Spare(*a) < Spare(*b) : Spare(*b) < Spare(*a);
        return false;
    });
    for (QTreeWidgetItem* line : lines)
        lvAudit->addTopLevelItem(line);
}

void TAuditDisplayForm::lvAuditClick() {
    const QList<QTreeWidgetItem*> selected = lvAudit->selectedItems();
    if (selected.isEmpty() || !selectSlide_)
        return;
    // The stored number is 1-based, the callback takes a 0-based index.
    selectSlide_(SlideNumber(*selected.constFirst()) - 1);
}
