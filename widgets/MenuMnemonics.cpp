#include "widgets/MenuMnemonics.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QObject>

namespace {

// The letter an item's text marks with "&", upper case; 0 for none.
int mnemonicOf(const QAction& item) {
    const QKeySequence sequence = QKeySequence::mnemonic(item.text());
    if (sequence.isEmpty())
        return 0;
    return sequence[0].key();
}

class TMnemonicCycler final : public QObject {
public:
    explicit TMnemonicCycler(QMenu& menu) : QObject(&menu), menu_(menu) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &menu_ || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers the menu itself takes with a mnemonic letter.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (modifiers != Qt::NoModifier && modifiers != Qt::AltModifier && modifiers != Qt::ShiftModifier)
            return false;
        if (key->text().size() != 1)
            return false;
        const int letter = key->text().at(0).toUpper().unicode();
        QList<QAction*> sharing;
        QList<QAction*> enabled;
        for (QAction* item : menu_.actions()) {
            if (item->isSeparator() || !item->isVisible() || mnemonicOf(*item) != letter)
                continue;
            sharing.append(item);
            if (item->isEnabled())
                enabled.append(item);
        }
        // A letter of one item: the menu chooses it as usual.
        if (sharing.size() < 2)
            return false;
        if (enabled.isEmpty())
            return true;
        const qsizetype current = enabled.indexOf(menu_.activeAction());
        highlight(enabled.at(current < 0 ? 0 : (current + 1) % enabled.size()));
        return true;
    }

    // Moves the highlight to item as the arrow keys move it, so that a submenu item is only
    // highlighted, not opened (Enter or Right opens it), and the next letter still reaches this
    // menu.
    void highlight(QAction* item) {
        const qsizetype steps = menu_.actions().size();
        for (qsizetype i = 0; i <= steps && menu_.activeAction() != item; ++i) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(&menu_, &down);
        }
    }

private:
    QMenu& menu_;
};

} // namespace

void CycleSharedMnemonics(QMenu& menu) {
    menu.installEventFilter(new TMnemonicCycler(menu));
}

void CycleSharedMnemonicsIn(QWidget& window) {
    for (QMenu* menu : window.findChildren<QMenu*>())
        CycleSharedMnemonics(*menu);
}
