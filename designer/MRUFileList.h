#pragma once

// The designer's list of recently used show files: at most eight names, the latest first, kept
// in the user's settings and shown as the "Reopen" submenu of the File menu. Clicking an entry
// hands its name to OnMRUItemClick; the entry stays where it is until a show is opened or saved
// under that name again.
//
// The names are stored as given (never lower-cased), one value holding them all, one name to a
// line. A name that holds a line break cannot be stored that way and is not listed.
//
// GUI thread only. The list is a child of its owner; the submenu belongs to the menu it is put
// in.

#include "platform/Settings.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QMenu;

class TMRUFileList : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxItems = 8;
    // Where the list lives in the user's settings.
    static const QString kRegistryKey;
    static const QString kValueName;
    static const QString kSubmenuText;

    // Reads the list from settings.
    explicit TMRUFileList(TSettings settings, QObject* parent = nullptr);

    // Puts the "Reopen" submenu into menu right after anchor (at its end without one).
    void AttachToMenu(QMenu* menu, QAction* anchor);
    QMenu* Submenu() const { return submenu_; }

    const QStringList& Items() const { return items_; }
    // Moves fileName to the top (adding it when new), drops what falls beyond the eighth place
    // and writes the list to the settings.
    void AddItem(const QString& fileName);

    // Runs with the entry's file name when the user clicks it.
    std::function<void(const QString& fileName)> OnMRUItemClick;

private:
    void load();
    void save();
    void updateMenu();
    void itemClicked(int index);

    TSettings settings_;
    QStringList items_;
    QMenu* submenu_ = nullptr;
    std::vector<QAction*> actions_; // one per place, shown as the list fills
};
