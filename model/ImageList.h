#pragma once

#include <QImage>
#include <QList>

// A list of equal-sized pictures with stable indexes: the show's thumbnails. Plain images, so
// that any thread may read a copy.
//
// The list refuses a picture of another size, a null picture, and any picture beyond its
// capacity limit (by default the 32768 entries a slide's 16-bit index can address), so memory stays
// bounded however many thumbnails a show file asks for.
class TImageList {
public:
    static constexpr int DefaultCapacityLimit = 32768;

    TImageList(int width = 16, int height = 16, int allocBy = 4);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // A new size empties the list.
    void SetSize(int width, int height);
    // How many entries the list grows by when it is full (a hint; indexes are unaffected).
    int AllocBy() const { return allocBy_; }
    void SetAllocBy(int allocBy);

    int Count() const { return static_cast<int>(images_.size()); }
    // The picture at index, or a null image for an index outside the list.
    QImage Image(int index) const;

    // The new index, or -1 when the list refuses the picture.
    int Add(const QImage& image);
    bool Replace(int index, const QImage& image);
    void Clear();
    // Takes the other list's size and pictures (not its growth or limit).
    void Assign(const TImageList& source);

    int CapacityLimit() const { return capacityLimit_; }
    void SetCapacityLimit(int limit);

private:
    bool fits(const QImage& image) const;

    int width_;
    int height_;
    int allocBy_;
    int capacityLimit_ = DefaultCapacityLimit;
    QList<QImage> images_;
};
