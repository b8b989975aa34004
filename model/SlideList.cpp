/*
 * Keeps the show's slides as an ordered vector of text and owning pointer pairs. Reads and writes
 * at an index outside 0 .. Count-1 return null or empty, or do nothing. Each insertion, removal,
 * move and clear emits its before-signal while the old state is still in place and its
 * after-signal once the vector has changed. Exchange emits only after swapping.
 */
#include "model/SlideList.h"

#include "model/Slide.h"

#include <algorithm>

TSlideList::TSlideList(QObject* parent) : QObject(parent) {}

TSlideList::~TSlideList() = default;

TSlide* TSlideList::Slide(int index) const {
    return valid(index) ? entries_[index].slide.get() : nullptr;
}

QString TSlideList::Text(int index) const {
    return valid(index) ? entries_[index].text : QString();
}

void TSlideList::SetText(int index, const QString& text) {
    if (valid(index))
        entries_[index].text = text;
}

// Insert refuses null and Take erases the emptied entry, so no entry holds null and a null slide
// gives -1.
int TSlideList::IndexOf(const TSlide* slide) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [slide](const Entry& e) { return e.slide.get() == slide; });
    return it == entries_.end() ? -1 : static_cast<int>(it - entries_.begin());
}

// With five entries, index 9 appends at 5 and index -3 inserts at 0.
TSlide* TSlideList::Insert(int index, const QString& text, std::unique_ptr<TSlide> slide) {
    if (!slide)
        return nullptr;
    index = std::clamp(index, 0, Count());
    emit aboutToInsert(index);
    TSlide* raw = slide.get();
    entries_.insert(entries_.begin() + index, Entry{text, std::move(slide)});
    emit inserted(index);
    return raw;
}

std::unique_ptr<TSlide> TSlideList::Take(int index) {
    if (!valid(index))
        return nullptr;
    emit aboutToRemove(index);
    std::unique_ptr<TSlide> slide = std::move(entries_[index].slide);
    entries_.erase(entries_.begin() + index);
    emit removed(index);
    return slide;
}

// Both indexes must already exist, so to is at most Count-1 and is the entry's final place: moving
// 1 to 3 in A B C D gives A C D B.
void TSlideList::Move(int from, int to) {
    if (!valid(from) || !valid(to) || from == to)
        return;
    emit aboutToMove(from, to);
    Entry entry = std::move(entries_[from]);
    entries_.erase(entries_.begin() + from);
    entries_.insert(entries_.begin() + to, std::move(entry));
    emit moved(from, to);
}

void TSlideList::Exchange(int a, int b) {
    if (!valid(a) || !valid(b) || a == b)
        return;
    std::swap(entries_[a], entries_[b]);
    emit exchanged(a, b);
}

void TSlideList::Clear() {
    emit aboutToReset();
    // Free the slides outside the list, so none is reachable while it is being destroyed.
    std::vector<Entry> old;
    old.swap(entries_);
    old.clear();
    emit reset();
}
