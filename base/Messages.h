#pragma once

#include <QEvent>

// The window messages the player and the sound tracks post to themselves, carried as Qt events:
// message number m travels as event type QEvent::User + m.
namespace lvmsg {

inline constexpr int WM_USER = 0x0400;
inline constexpr int WM_APP = 0x8000;

// Sound tracks (to each track's own receiver object).
inline constexpr int SoundEnd = WM_USER + 1;  // 0x401, sent: the end callback
inline constexpr int SoundSync = WM_USER + 3; // 0x403, posted: the sync position was reached
inline constexpr int SoundFree = WM_USER + 4; // 0x404, posted: free the finished track

// Player window (posted to itself).
inline constexpr int NextSlide = WM_APP + 3; // 0x8003
inline constexpr int StartShow = WM_APP + 4; // 0x8004

constexpr QEvent::Type eventType(int message) {
    return static_cast<QEvent::Type>(QEvent::User + message);
}

constexpr int messageOf(QEvent::Type type) {
    return static_cast<int>(type) - static_cast<int>(QEvent::User);
}

// Player and sound-track messages posted while a transition runs wait until the run ends, so
// that a slide change never starts inside another one.
constexpr bool isDeferredDuringTransition(QEvent::Type type) {
    const int m = messageOf(type);
    return m >= WM_USER && m < WM_APP + 0x4000;
}

} // namespace lvmsg
