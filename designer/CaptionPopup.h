#pragma once

#include "base/DateTimeFormat.h"

#include <QMenu>
#include <QPointer>

#include <array>

class QAction;
class QLineEdit;
class QPlainTextEdit;

// The context menu of the designer's caption text fields: the usual edit commands, then the
// field markers a caption's text may hold. A marker is a code between the guillemets « and »
// that is replaced by its value when the caption is drawn: the slide number, the picture's file
// name, path or extension, or the current date and time in one of seven formats. The date and
// time items show "now" in their format, so the user sees what the marker will produce.
//
// One menu serves several fields of a form: each field attached to it pops it up on a right
// click, and the commands act on the field the menu last popped up for. The menu is a child of
// its owner (the form); the fields are not owned. GUI thread only.
class TCaptionPopup : public QMenu {
    Q_OBJECT
public:
    static constexpr int FieldCount = 11;
    // The codes by item tag: 0 to 6 the date and time formats (the same letters the caption's
    // drawing formats them with), 7 to 10 the slide number, file name, file path and extension.
    static const std::array<QString, FieldCount>& FieldCodes();

    // clock and settings give "now" and the locale's formats for the date and time items.
    explicit TCaptionPopup(QWidget* owner, TClock clock = SystemClock(),
                           TFormatSettings settings = SystemFormatSettings());
    ~TCaptionPopup() override;

    // Makes the menu the context menu of an edit field.
    void Attach(QLineEdit* edit);
    void Attach(QPlainTextEdit* edit);

    // Before the menu opens: remembers edit as the field the commands act on and sets each
    // item's state and caption.
    void DoPopup(QWidget* edit);

    // The field the menu last popped up for; null when none or when it was destroyed.
    QWidget* PopupComponent() const { return popupComponent_; }

    // The items in menu order (the three separators included).
    QAction* UndoItem;
    QAction* LineItem1;
    QAction* CutItem;
    QAction* CopyItem;
    QAction* PasteItem;
    QAction* DeleteItem;
    QAction* LineItem2;
    QAction* SelectAllItem;
    QAction* LineItem3;
    QAction* MMDDYYItem;
    QAction* MMDDYYYYSItem;
    QAction* MMDDYYYYLItem;
    QAction* HHMMItem;
    QAction* HHMMSSItem;
    QAction* DOWLItem;
    QAction* DOWSItem;
    QAction* SlideNoItem;
    QAction* SlideFileNameItem;
    QAction* SlideFilePathItem;
    QAction* SlideFileExtItem;

private:
    void popupAt(QWidget* edit, const QPoint& pos);
    QAction* addItem(const QString& caption, void (TCaptionPopup::*handler)());
    QAction* addField(int tag);

    void UndoClick();
    void CutClick();
    void CopyClick();
    void PasteClick();
    void DeleteClick();
    void SelectAllClick();
    // The click of every field item: the item's marker replaces the selection or goes in at the
    // caret.
    void FieldClick(int tag);

    TClock clock_;
    TFormatSettings settings_;
    QPointer<QWidget> popupComponent_;
};
