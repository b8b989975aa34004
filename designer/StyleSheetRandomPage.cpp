// The style sheet dialog's "Random Transitions" page: the catalogue rows random transitions are
// drawn from.

#include "designer/StyleSheetForm.h"

#include "model/TransitionUnit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Items of the random lists carry their catalogue row.
int rowOf(const QListWidgetItem* item) {
    // The row is stored under Qt::UserRole by rowItem. An item without that data reads as row 0.
    return item->data(Qt::UserRole).toInt();
}

// Moves between the lists build a fresh item with the same text and row, so the caller deletes the
// old item separately.
QListWidgetItem* rowItem(const QString& text, int row) {
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, row);
    return item;
}

} // namespace

// Creates the page's widgets, so it must run before loadRandomLists. All three move buttons start
// disabled. Later, loadRandomLists enables "<<", and randomSelectionChange enables ">" and "<" as
// selections change.
QWidget* TStyleSheetForm::buildRandomPage() {
    auto* page = new QWidget;
    page->setProperty("HelpContext", kRandomTransitionsHelpContext);
    lbRandomUsed = new QListWidget(page);
    lbRandomUsed->setObjectName(QStringLiteral("lbRandomUsed"));
    lbRandomUsed->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbNotRandomUsed = new QListWidget(page);
    lbNotRandomUsed->setObjectName(QStringLiteral("lbNotRandomUsed"));
    lbNotRandomUsed->setSelectionMode(QAbstractItemView::ExtendedSelection);
    btnDeleteSelRandom = button(page, "btnDeleteSelRandom", ">");
    btnDeleteSelRandom->setToolTip(QStringLiteral("Exclude selected transitions from Random"));
    btnAddSelRandom = button(page, "btnAddSelRandom", "<");
    btnAddSelRandom->setToolTip(QStringLiteral("Add selected transitions to Random"));
    btnAddAllRandom = button(page, "btnAddAllRandom", "<<");
    btnAddAllRandom->setToolTip(QStringLiteral("Add all transitions to Random"));
    for (QPushButton* b : {btnDeleteSelRandom, btnAddSelRandom, btnAddAllRandom})
        b->setEnabled(false);

    auto* used = new QVBoxLayout;
    used->addWidget(new QLabel(QStringLiteral("Used for Random"), page));
    used->addWidget(lbRandomUsed);
    auto* notUsed = new QVBoxLayout;
    notUsed->addWidget(new QLabel(QStringLiteral("Not Used for Random"), page));
    notUsed->addWidget(lbNotRandomUsed);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnDeleteSelRandom, btnAddSelRandom, btnAddAllRandom})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(used, 1);
    layout->addLayout(buttons);
    layout->addLayout(notUsed, 1);

    // Both lists report to one handler, because ">" depends on the used list's count and selection
    // while "<" depends on the other list's selection.
    connect(lbRandomUsed, &QListWidget::itemSelectionChanged, this, &TStyleSheetForm::randomSelectionChange);
    connect(lbNotRandomUsed, &QListWidget::itemSelectionChanged, this,
            &TStyleSheetForm::randomSelectionChange);
    connect(btnDeleteSelRandom, &QPushButton::clicked, this, &TStyleSheetForm::btnDeleteSelRandomClick);
    connect(btnAddSelRandom, &QPushButton::clicked, this, &TStyleSheetForm::btnAddSelRandomClick);
    connect(btnAddAllRandom, &QPushButton::clicked, this, &TStyleSheetForm::btnAddAllRandomClick);
    return page;
}

// Adds to both lists without clearing them, so it expects them empty.
void TStyleSheetForm::loadRandomLists() {
    TListItems items;
    FillTransitionList(items);
    // The lists keep the filler's order: the rows left out of the set move to the other list,
    // walking from the last item up and inserting each at the top.
    for (const TListItem& item : items)
        lbRandomUsed->addItem(rowItem(item.Text, item.Object));
    // Walking backwards keeps the indexes of unvisited items valid as items are taken out. For
    // example, with filler rows A,B,C,D where B and D are outside the set: i=3 moves D giving [D],
    // then i=1 inserts B at the top giving [B,D].
    for (int i = lbRandomUsed->count() - 1; i >= 0; --i) {
        const int row = rowOf(lbRandomUsed->item(i));
        // The RandomTransitionNumber row is dropped and appears in neither list.
        if (row == RandomTransitionNumber) {
            delete lbRandomUsed->takeItem(i);
        } else if (!working_.InRandomSet(row)) {
            lbNotRandomUsed->insertItem(0, lbRandomUsed->takeItem(i));
        }
    }
    btnAddAllRandom->setEnabled(lbNotRandomUsed->count() > 0);
}

void TStyleSheetForm::randomSelectionChange() {
    // ">" needs an entry left behind: never all of the list, and so never its only entry.
    const int used = lbRandomUsed->count();
    const int usedSelected = static_cast<int>(lbRandomUsed->selectedItems().size());
    // With 3 used rows, selecting all 3 disables ">" and selecting 2 enables it.
    btnDeleteSelRandom->setEnabled(used >= 2 && usedSelected >= 1 && usedSelected < used);
    btnAddSelRandom->setEnabled(!lbNotRandomUsed->selectedItems().isEmpty());
}

// The guard repeats the button's rule, so at least one row always stays in the set.
void TStyleSheetForm::btnDeleteSelRandomClick() {
    const int usedSelected = static_cast<int>(lbRandomUsed->selectedItems().size());
    if (usedSelected == 0 || usedSelected >= lbRandomUsed->count())
        return;
    // Copies are appended in forward order to keep list order. Deleting happens in a second,
    // backward pass, because deleting here would shift the indexes still to be visited.
    for (int i = 0; i < lbRandomUsed->count(); ++i) {
        const QListWidgetItem* item = lbRandomUsed->item(i);
        if (!item->isSelected())
            continue;
        lbNotRandomUsed->addItem(rowItem(item->text(), rowOf(item)));
        working_.RemoveFromRandomSet(rowOf(item));
    }
    for (int i = lbRandomUsed->count() - 1; i >= 0; --i)
        if (lbRandomUsed->item(i)->isSelected())
            delete lbRandomUsed->takeItem(i);
    // The selected rows are gone, so ">" is disabled directly rather than waiting on the selection
    // signal.
    btnDeleteSelRandom->setEnabled(false);
    btnAddAllRandom->setEnabled(lbNotRandomUsed->count() > 0);
    markChanged();
}

void TStyleSheetForm::btnAddSelRandomClick() {
    bool moved = false;
    // Each selected row is appended to the end of both the used list and working_.RandomSet.
    for (int i = 0; i < lbNotRandomUsed->count(); ++i) {
        const QListWidgetItem* item = lbNotRandomUsed->item(i);
        if (!item->isSelected())
            continue;
        lbRandomUsed->addItem(rowItem(item->text(), rowOf(item)));
        working_.RandomSet.push_back(static_cast<std::uint8_t>(rowOf(item)));
        moved = true;
    }
    for (int i = lbNotRandomUsed->count() - 1; i >= 0; --i)
        if (lbNotRandomUsed->item(i)->isSelected())
            delete lbNotRandomUsed->takeItem(i);
    btnAddSelRandom->setEnabled(false);
    btnAddAllRandom->setEnabled(lbNotRandomUsed->count() > 0);
    // Only a real move marks the style sheet changed; "<" with nothing selected changes nothing.
    if (moved)
        markChanged();
}

// "<<" is "<" after selecting every unused row. With an empty list nothing moves and nothing is
// marked changed.
void TStyleSheetForm::btnAddAllRandomClick() {
    lbNotRandomUsed->selectAll();
    btnAddSelRandomClick();
}
