/*
 * Keeps thumbnails of one fixed size in a list where each picture's index is its position. Width,
 * height and growth step are kept at least one, and the count is capped by a limit no higher than
 * the default. Add and Replace accept only non-null pictures of exactly the list's size.
 */
#include "model/ImageList.h"

#include <algorithm>

TImageList::TImageList(int width, int height, int allocBy)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), allocBy_(std::max(allocBy, 1)) {}

void TImageList::SetSize(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    // Pictures of the old size would no longer fit, so all are dropped and indexes start again at
    // 0.
    images_.clear();
}

void TImageList::SetAllocBy(int allocBy) {
    allocBy_ = std::max(allocBy, 1);
}

QImage TImageList::Image(int index) const {
    return index >= 0 && index < Count() ? images_[index] : QImage();
}

bool TImageList::fits(const QImage& image) const {
    return !image.isNull() && image.width() == width_ && image.height() == height_;
}

int TImageList::Add(const QImage& image) {
    if (!fits(image) || Count() >= capacityLimit_)
        return -1;
    // At least AllocBy more, and a share of what is there: a show of thousands of slides must
    // not move the whole list for every few thumbnails it adds.
    if (images_.size() == images_.capacity())
        images_.reserve(images_.size() + std::max<qsizetype>(allocBy_, images_.size() / 2));
    images_.append(image);
    return Count() - 1;
}

bool TImageList::Replace(int index, const QImage& image) {
    if (index < 0 || index >= Count() || !fits(image))
        return false;
    images_[index] = image;
    return true;
}

void TImageList::Clear() {
    images_.clear();
}

void TImageList::Assign(const TImageList& source) {
    if (&source == this)
        return;
    width_ = source.width_;
    height_ = source.height_;
    images_ = source.images_;
}

void TImageList::SetCapacityLimit(int limit) {
    // A negative limit becomes 0, so every Add is refused; a limit above 32768 is cut to it.
    // Entries already past a lowered limit stay; only further Adds are refused.
    capacityLimit_ = std::clamp(limit, 0, DefaultCapacityLimit);
}
