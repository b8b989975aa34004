/*
 * Maps Qt key codes to the player's key numbers by a linear search of a small table. It also
 * decides, from the input waiting during a transition, whether that transition is cut short. Keys
 * are checked before mouse clicks, and in a screen saver any key event aborts.
 */
#include "player/PlayerKeys.h"

#include "transitions/TransEffInput.h"

#include <algorithm>
#include <array>

namespace {

struct KeyMapping {
    int qtKey;
    int playerKey;
};

// Enter on the keypad is Enter too; the keypad's 1 is told apart by its modifier.
constexpr std::array<KeyMapping, 10> kKeyMap{{
    {Qt::Key_Backspace, kKeyBackspace},
    {Qt::Key_Return, kKeyEnter},
    {Qt::Key_Enter, kKeyEnter},
    {Qt::Key_Pause, kKeyPause},
    {Qt::Key_Escape, kKeyEscape},
    {Qt::Key_Space, kKeySpace},
    {Qt::Key_Left, kKeyLeft},
    {Qt::Key_Right, kKeyRight},
    {Qt::Key_P, kKeyP},
    {Qt::Key_F1, kKeyF1},
}};

// The keys that cut a transition short.
constexpr std::array<int, 8> kAbortKeys{kKeyBackspace, kKeyEnter, kKeyPause, kKeyEscape,
                                        kKeySpace,     kKeyLeft,  kKeyRight, kKeyP};

} // namespace

int playerKeyOf(int qtKey, Qt::KeyboardModifiers modifiers) {
    // Checked before the table because Key_1 has no entry there; without the keypad modifier it
    // falls through to kKeyOther.
    if (qtKey == Qt::Key_1 && (modifiers & Qt::KeypadModifier))
        return kKeyNumPad1;
    for (const KeyMapping& m : kKeyMap)
        if (m.qtKey == qtKey)
            return m.playerKey;
    return kKeyOther;
}

bool abortsTransition(const std::vector<lvfx::WaitingInput>& waiting, bool screenSaver) {
    const auto isKey = [](const lvfx::WaitingInput& in) {
        return in.type == QEvent::KeyPress || in.type == QEvent::KeyRelease;
    };
    // In a screen saver a key release counts as well as a press.
    if (screenSaver && std::any_of(waiting.begin(), waiting.end(), isKey))
        return true;
    const auto firstKey = std::find_if(waiting.begin(), waiting.end(), [](const lvfx::WaitingInput& in) {
        return in.type == QEvent::KeyPress;
    });
    if (firstKey != waiting.end()) {
        // No modifiers are passed, so a keypad 1 maps to kKeyOther here and, like F1, does not
        // abort.
        const int key = playerKeyOf(firstKey->key, Qt::NoModifier);
        return std::find(kAbortKeys.begin(), kAbortKeys.end(), key) != kAbortKeys.end();
    }
    // Reached only when no key press waits; waiting key releases alone also fall through to the
    // click check.
    return std::any_of(waiting.begin(), waiting.end(), [](const lvfx::WaitingInput& in) {
        return in.type == QEvent::MouseButtonPress &&
               (in.button == Qt::LeftButton || in.button == Qt::RightButton);
    });
}
