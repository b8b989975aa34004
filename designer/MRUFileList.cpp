/*
 * Keeps the most-recently-used file names in memory, mirrors them into one settings value and
 * shows them as eight fixed "Reopen" menu entries. load runs once from the constructor. AddItem
 * changes the list, then calls save and updateMenu, in that order. AttachToMenu builds the
 * entries, and each click reaches itemClicked, which passes the name to OnMRUItemClick.
 */
#include "designer/MRUFileList.h"

#include <QAction>
#include <QMenu>

const QString TMRUFileList::kRegistryKey = QStringLiteral("\\Lumenvale\\MRU");
const QString TMRUFileList::kValueName = QStringLiteral("MRU Items");
const QString TMRUFileList::kSubmenuText = QStringLiteral("Reopen");

namespace {

// Names are joined with a line feed when stored and split on it when read. This is why AddItem
// refuses names that contain one.
const QChar kSeparator = QLatin1Char('\n');

// The text of an entry: its place as the accelerator, then the name with its own ampersands
// shown as they are.
QString entryText(int index, const QString& fileName) {
    QString name = fileName;
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // For example, index 0 with "a&b.sho" gives "&1 a&&b.sho": the first "&" makes 1 the
    // accelerator, and the doubled ampersand shows as one.
    return QStringLiteral("&%1 %2").arg(index + 1).arg(name);
}

} // namespace

TMRUFileList::TMRUFileList(TSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)) {
    setObjectName(QStringLiteral("dfsMRUFileList1"));
    load();
}

void TMRUFileList::load() {
    items_.clear();
    const QString stored = settings_.RegReadString(kRegistryKey, kValueName, QString());
    // Empty lines are skipped. Later copies of a name and any names past the eighth are dropped,
    // so "a\nb\na" loads as [a, b].
    for (const QString& name : stored.split(kSeparator, Qt::SkipEmptyParts)) {
        if (!items_.contains(name) && items_.size() < kMaxItems)
            items_.append(name);
    }
}

void TMRUFileList::save() {
    settings_.RegWriteString(kRegistryKey, kValueName, items_.join(kSeparator));
}

void TMRUFileList::AddItem(const QString& fileName) {
    // A name with a line feed or a carriage return could not come back unchanged through the
    // stored value, so it is ignored, as is an empty name.
    if (fileName.isEmpty() || fileName.contains(kSeparator) || fileName.contains(QLatin1Char('\r')))
        return;
    // Any earlier copy is removed before the name goes to the top, so the list holds no
    // duplicates. For example, [a, b, c] plus "c" gives [c, a, b].
    items_.removeAll(fileName);
    items_.prepend(fileName);
    while (items_.size() > kMaxItems)
        items_.removeLast();
    save();
    updateMenu();
}

// The eight entries are made once and only relabelled: an entry may be the one whose click is
// being handled when the list changes.
void TMRUFileList::AttachToMenu(QMenu* menu, QAction* anchor) {
    submenu_ = new QMenu(kSubmenuText, menu);
    submenu_->setObjectName(QStringLiteral("Reopen1"));
    for (int i = 0; i < kMaxItems; ++i) {
        auto* action = new QAction(submenu_);
        action->setObjectName(QStringLiteral("MRUItem%1").arg(i + 1));
        connect(action, &QAction::triggered, this, [this, i] { itemClicked(i); });
        submenu_->addAction(action);
        actions_.push_back(action);
    }
    const QList<QAction*> existing = menu->actions();
    const qsizetype at = anchor ? existing.indexOf(anchor) : -1;
    // When the anchor is missing or is the last item, there is nothing to insert before, so the
    // submenu is added at the end.
    QAction* before = at >= 0 && at + 1 < existing.size() ? existing[at + 1] : nullptr;
    if (before)
        menu->insertMenu(before, submenu_);
    else
        menu->addMenu(submenu_);
    updateMenu();
}

void TMRUFileList::updateMenu() {
    if (!submenu_)
        return;
    for (int i = 0; i < kMaxItems; ++i) {
        QAction* action = actions_[static_cast<std::size_t>(i)];
        const bool used = i < items_.size();
        // Unused places are hidden and cleared, so a list of three shows exactly three entries.
        action->setVisible(used);
        action->setText(used ? entryText(i, items_[i]) : QString());
        action->setData(used ? items_[i] : QString());
    }
    // With no names, the "Reopen" item stays in the menu but is disabled.
    submenu_->menuAction()->setEnabled(!items_.isEmpty());
}

void TMRUFileList::itemClicked(int index) {
    // Clicks on places beyond the list are ignored, and so is any click when no handler is set.
    if (index >= items_.size() || !OnMRUItemClick)
        return;
    // A copy: opening the file reorders the list.
    const QString fileName = items_[index];
    OnMRUItemClick(fileName);
}
