/*
 * Builds one context menu shared by caption edit fields: edit commands first, then eleven
 * field-marker items whose tags index FieldCodes. Attach sends each field's right click through
 * popupAt to DoPopup, which records the field in popupComponent_ and refreshes every item's state
 * and caption before the menu opens. The click handlers then act on that recorded field through
 * qobject_cast, and they do nothing when it is neither a QLineEdit nor a QPlainTextEdit or has
 * been destroyed. Date and time captions are formatted from the injected clock and settings each
 * time the menu opens, so they always show the current moment.
 */
#include "designer/CaptionPopup.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

// These guillemets bracket a field code in caption text; FieldClick wraps the chosen code in them.
const QChar kOpenField(0x00AB);  // «
const QChar kCloseField(0x00BB); // »

// The fixed captions of the four slide fields (tags 7 to 10).
const char* const kSlideFieldCaptions[] = {
    "(slide number)",
    "(image file name)",
    "(image file path)",
    "(image file extension)",
};

// Tags below this index FieldCodes' date formats. From this tag on, the tag minus 7 indexes
// kSlideFieldCaptions: tag 9 gives "(image file path)".
constexpr int kFirstSlideField = 7;

} // namespace

const std::array<QString, TCaptionPopup::FieldCount>& TCaptionPopup::FieldCodes() {
    // The index is the tag given to addField, so this order must match the constructor's addField
    // calls and, for 7 to 10, kSlideFieldCaptions.
    static const std::array<QString, FieldCount> codes{
        QStringLiteral("ddddd"), QStringLiteral("mmm d, yyyy"), QStringLiteral("mmmm d, yyyy"),
        QStringLiteral("t"),     QStringLiteral("tt"),          QStringLiteral("ddd"),
        QStringLiteral("dddd"),  QStringLiteral("s"),           QStringLiteral("f"),
        QStringLiteral("p"),     QStringLiteral("e"),
    };
    return codes;
}

TCaptionPopup::TCaptionPopup(QWidget* owner, TClock clock, TFormatSettings settings)
    : QMenu(owner), clock_(std::move(clock)), settings_(std::move(settings)) {
    setObjectName(QStringLiteral("CaptionPopup"));
    // Items are added in menu order, and the menu owns the actions that addAction creates.
    UndoItem = addItem(QStringLiteral("Undo"), &TCaptionPopup::UndoClick);
    LineItem1 = addSeparator();
    CutItem = addItem(QStringLiteral("Cut"), &TCaptionPopup::CutClick);
    CopyItem = addItem(QStringLiteral("Copy"), &TCaptionPopup::CopyClick);
    PasteItem = addItem(QStringLiteral("Paste"), &TCaptionPopup::PasteClick);
    DeleteItem = addItem(QStringLiteral("Delete"), &TCaptionPopup::DeleteClick);
    LineItem2 = addSeparator();
    SelectAllItem = addItem(QStringLiteral("Select All"), &TCaptionPopup::SelectAllClick);
    LineItem3 = addSeparator();
    // The field items get no text here; DoPopup sets their text each time the menu opens.
    MMDDYYItem = addField(0);
    MMDDYYYYSItem = addField(1);
    MMDDYYYYLItem = addField(2);
    HHMMItem = addField(3);
    HHMMSSItem = addField(4);
    DOWLItem = addField(5);
    DOWSItem = addField(6);
    SlideNoItem = addField(7);
    SlideFileNameItem = addField(8);
    SlideFilePathItem = addField(9);
    SlideFileExtItem = addField(10);
}

TCaptionPopup::~TCaptionPopup() = default;

QAction* TCaptionPopup::addItem(const QString& caption, void (TCaptionPopup::*handler)()) {
    QAction* item = addAction(caption);
    // handler is a member-function pointer, so each edit item calls its own slot with this menu as
    // the receiver.
    connect(item, &QAction::triggered, this, handler);
    return item;
}

QAction* TCaptionPopup::addField(int tag) {
    QAction* item = addAction(QString());
    // The tag is stored on the action as well as captured by the lambda below; DoPopup reads it
    // back through data() to pick the caption.
    item->setData(tag);
    // The lambda holds its own copy of tag, so each item inserts its own code.
    connect(item, &QAction::triggered, this, [this, tag] { FieldClick(tag); });
    return item;
}

void TCaptionPopup::Attach(QLineEdit* edit) {
    // With a custom policy the edit's standard menu is not shown; the edit emits
    // customContextMenuRequested with the click position instead.
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QWidget::customContextMenuRequested, this,
            [this, edit](const QPoint& pos) { popupAt(edit, pos); });
}

void TCaptionPopup::Attach(QPlainTextEdit* edit) {
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QWidget::customContextMenuRequested, this,
            [this, edit](const QPoint& pos) { popupAt(edit, edit->viewport()->mapTo(edit, pos)); });
}

void TCaptionPopup::popupAt(QWidget* edit, const QPoint& pos) {
    // DoPopup must run first, because popup() shows the items in the state they are in at that
    // moment.
    DoPopup(edit);
    popup(edit->mapToGlobal(pos));
}

void TCaptionPopup::DoPopup(QWidget* edit) {
    // The QPointer clears itself if the field is destroyed, so later clicks find null and do
    // nothing.
    popupComponent_ = edit;
    bool canUndo = false;
    bool hasSelection = false;
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        canUndo = line->isUndoAvailable();
        hasSelection = line->hasSelectedText();
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(edit)) {
        canUndo = memo->document()->isUndoAvailable();
        hasSelection = memo->textCursor().hasSelection();
    }
    // mimeData() can be null; Paste is enabled only when the clipboard holds text.
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    UndoItem->setEnabled(canUndo);
    DeleteItem->setEnabled(hasSelection);
    CutItem->setEnabled(hasSelection);
    CopyItem->setEnabled(hasSelection);
    PasteItem->setEnabled(clip && clip->hasText());
    SelectAllItem->setEnabled(true);

    // The clock is read once, so every date and time item shows the same moment.
    const QDateTime now = clock_();
    const auto& codes = FieldCodes();
    const QList<QAction*> fields{MMDDYYItem,        MMDDYYYYSItem,     MMDDYYYYLItem,   HHMMItem,
                                 HHMMSSItem,        DOWLItem,          DOWSItem,        SlideNoItem,
                                 SlideFileNameItem, SlideFilePathItem, SlideFileExtItem};
    for (QAction* item : fields) {
        // The tag comes back from the action's data, which addField set to its position in
        // FieldCodes.
        const int tag = item->data().toInt();
        item->setEnabled(true);
        // A date format may hold "&", which a menu would take for an accelerator.
        const QString caption = tag < kFirstSlideField
                                    ? FormatDateTime(codes[tag], now, settings_)
                                    : QLatin1String(kSlideFieldCaptions[tag - kFirstSlideField]);
        // The caption is copied because it is const. Example: a formatted "a & b" is set as "a &&
        // b", which the menu draws with one ampersand.
        item->setText(QString(caption).replace(QLatin1Char('&'), QLatin1String("&&")));
    }
}

void TCaptionPopup::UndoClick() {
    if (auto* line = qobject_cast<QLineEdit*>(popupComponent_))
        line->undo();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(popupComponent_))
        memo->undo();
}

void TCaptionPopup::CutClick() {
    if (auto* line = qobject_cast<QLineEdit*>(popupComponent_))
        line->cut();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(popupComponent_))
        memo->cut();
}

void TCaptionPopup::CopyClick() {
    if (auto* line = qobject_cast<QLineEdit*>(popupComponent_))
        line->copy();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(popupComponent_))
        memo->copy();
}

void TCaptionPopup::PasteClick() {
    if (auto* line = qobject_cast<QLineEdit*>(popupComponent_))
        line->paste();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(popupComponent_))
        memo->paste();
}

void TCaptionPopup::DeleteClick() {
    // Deletes the selection only, never the character after the caret.
    if (auto* line = qobject_cast<QLineEdit*>(popupComponent_)) {
        // insert() with an empty string replaces the selected text with nothing.
        if (line->hasSelectedText())
            line->insert(QString());
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(popupComponent_)) {
        // On a copy of the cursor removeSelectedText does nothing without a selection;
        // setTextCursor then gives the changed cursor back to the edit.
        QTextCursor cursor = memo->textCursor();
        cursor.removeSelectedText();
        memo->setTextCursor(cursor);
    }
}

void TCaptionPopup::SelectAllClick() {
    if (auto* line = qobject_cast<QLineEdit*>(popupComponent_))
        line->selectAll();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(popupComponent_))
        memo->selectAll();
}

void TCaptionPopup::FieldClick(int tag) {
    // Out-of-range tags are ignored, which keeps the FieldCodes index in bounds.
    if (tag < 0 || tag >= FieldCount)
        return;
    // Example: tag 3 gives «t» and tag 7 gives «s».
    const QString marker = kOpenField + FieldCodes()[tag] + kCloseField;
    // Both edits replace a selection with the inserted text; without one the text goes in at the
    // caret.
    if (auto* line = qobject_cast<QLineEdit*>(popupComponent_))
        line->insert(marker);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(popupComponent_))
        memo->insertPlainText(marker);
}
