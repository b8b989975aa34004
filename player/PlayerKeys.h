#pragma once

#include <Qt>

#include <vector>

namespace lvfx {
struct WaitingInput;
}

// The player's keys, by the numbers its key handling has always used (the Windows key codes),
// and the table that maps Qt's keys to them.
enum TPlayerKey : int {
    kKeyOther = -1, // any key the player has no use for (it still ends a screen saver)
    kKeyBackspace = 8,
    kKeyEnter = 13,
    kKeyPause = 19,
    kKeyEscape = 27,
    kKeySpace = 32,
    kKeyLeft = 37,
    kKeyRight = 39,
    kKeyP = 80,
    kKeyNumPad1 = 97,
    kKeyF1 = 112,
};

// The player key of a Qt key (with its modifiers: the keypad's 1 is not the main 1).
int playerKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);

// Whether input waiting during a transition cuts the transition short: in a screen saver any
// key; otherwise the first waiting key decides alone (one of the player's moving keys aborts, any
// other key does not and hides the clicks behind it); without a key, a left or right click.
bool abortsTransition(const std::vector<lvfx::WaitingInput>& waiting, bool screenSaver);
