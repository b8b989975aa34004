#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

class QStackedWidget;

// A row of tabs that wraps into as many rows as its width needs, so that every tab stays in sight
// (no scroll arrows). Each row is stretched over the whole width once there is more than one.
// Tabs are chosen with the mouse, or with the arrow keys, Home and End while the bar has the
// focus. GUI thread only.
class TMultiLineTabBar : public QWidget {
    Q_OBJECT
public:
    explicit TMultiLineTabBar(QWidget* parent = nullptr);

    int addTab(const QString& text);
    int count() const { return static_cast<int>(texts_.size()); }
    QString tabText(int index) const { return texts_.value(index); }

    int currentIndex() const { return current_; }
    void setCurrentIndex(int index);

    // Where each tab lies at a width; the rows come top to bottom in tab order.
    QList<QRect> TabRects(int width) const;
    QRect tabRect(int index) const { return TabRects(width()).value(index); }
    // The number of rows at a width.
    int RowCount(int width) const;
    int tabAt(const QPoint& position) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QSize tabSize(int index) const;
    // The tabs' rows at a width: the index of each row's first tab.
    QList<int> rowStarts(int width) const;

    QStringList texts_;
    int current_ = -1;
    int rows_ = 0; // at the last layout, to tell the parent's layout when it changes
};

// Pages under a multi-line tab bar: choosing a tab shows its page. While the focus is anywhere in
// it, Ctrl+Tab shows the next page and Ctrl+Shift+Tab the one before, round again at the ends, as
// in a tab widget.
class TPageControl : public QWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);

    // Adds page (taking it over as a child) under a tab reading text; returns its index.
    int addTab(QWidget* page, const QString& text);
    int count() const;
    QWidget* widget(int index) const;
    int indexOf(const QWidget* page) const;
    QString tabText(int index) const;

    int currentIndex() const;
    QWidget* currentWidget() const;
    void setCurrentIndex(int index);

    TMultiLineTabBar* TabBar() const { return tabBar_; }

signals:
    void currentChanged(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TMultiLineTabBar* tabBar_;
    QStackedWidget* pages_;
};
