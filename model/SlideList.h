#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class TSlide;

// The show's slides in show order, each with its text (the lower-case picture file name). The
// list owns its slides. The designer's grid is a view of this very list: every insertion,
// removal, move and reset is announced before and after it happens, so a Qt item model can
// follow it.
class TSlideList : public QObject {
    Q_OBJECT

public:
    explicit TSlideList(QObject* parent = nullptr);
    ~TSlideList() override;

    int Count() const { return static_cast<int>(entries_.size()); }
    TSlide* Slide(int index) const;
    QString Text(int index) const;
    void SetText(int index, const QString& text);
    // -1 when the slide is not in the list.
    int IndexOf(const TSlide* slide) const;

    // Inserts at index (clamped to 0 .. Count) and returns the slide; a null slide is not added.
    TSlide* Insert(int index, const QString& text, std::unique_ptr<TSlide> slide);
    // Removes the entry and hands its slide to the caller.
    std::unique_ptr<TSlide> Take(int index);
    // Moves the entry at from so that it ends up at index to.
    void Move(int from, int to);
    // Swaps two entries.
    void Exchange(int a, int b);
    // Frees every slide.
    void Clear();

signals:
    void aboutToInsert(int index);
    void inserted(int index);
    void aboutToRemove(int index);
    void removed(int index);
    void aboutToMove(int from, int to);
    void moved(int from, int to);
    void exchanged(int a, int b);
    void aboutToReset();
    void reset();

private:
    struct Entry {
        QString text;
        std::unique_ptr<TSlide> slide;
    };
    bool valid(int index) const { return index >= 0 && index < Count(); }

    std::vector<Entry> entries_;
};
