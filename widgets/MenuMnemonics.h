#pragma once

class QMenu;
class QWidget;

// Menus whose items share a mnemonic letter: the letter moves the highlight from one enabled item
// of that letter to the next (round again after the last) and Enter chooses it, as the desktop's
// menus do. Disabled items are passed over, so a disabled item never holds the highlight and
// stops the user from reaching an enabled one of the same letter. A letter that belongs to one
// item only still chooses it at once. GUI thread only.

// Gives menu that behaviour; the filter it installs lives as long as the menu.
void CycleSharedMnemonics(QMenu& menu);

// The same for every menu below window (its menu bar's menus, their submenus, its popups).
// Menus made later need their own call.
void CycleSharedMnemonicsIn(QWidget& window);
