#pragma once

#include "base/SharedTypes.h"
#include "widgets/ScreenCursor.h"

#include <QImage>
#include <QListWidget>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>

class QMenu;
class TSlide;
class TSlideCaption;
class TSlideShow;

// The panels of the arrange editor: windows inside the editor that the user moves and resizes
// with the mouse and the arrow keys, each with a coloured frame.

inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clRed = 0x0000FF; // 0x00BBGGRR

// The edges of a panel that follow the mouse during a resize.
enum TPanelSide : std::uint8_t { psLeft = 1, psTop = 2, psRight = 4, psBottom = 8 };
using TPanelSides = std::uint8_t;

// The sizing bands: the edges are 4 pixels wide, and on the left and right edges the top and
// bottom 20 pixels are corners that drag two sides at once.
inline constexpr int kSizingEdge = 4;
inline constexpr int kSizingCorner = 20;
// The pen width of a panel's frame.
inline constexpr int kPanelFrameWidth = 4;
// How much of a panel a move or resize by the mouse or the keys leaves inside its parent on each
// axis (the whole panel when it is smaller), so that the panel can always be taken again.
inline constexpr int kPanelKeepVisible = kSizingCorner;

struct TSizingHit {
    bool OnEdge = false;
    TCursor Cursor = crDefault;
};

// Whether (x, y), in the coordinates of a box width x height, lies on one of its sizing edges,
// and the cursor that shows there. Without topBottomBands only the left and right edges (with
// their corners) are edges. The arrange editor's crop shape uses the same bands.
TSizingHit SizingHitTest(int width, int height, int x, int y, bool topBottomBands);
// The sides a left press on an edge drags: the left or right edge, with the top or bottom side
// in its corners; between them the top or bottom edge.
TPanelSides SizingSides(int width, int height, int x, int y);

// A panel that the user moves by dragging its middle and resizes by dragging its edges, and that
// Ctrl+arrow moves and Shift+arrow resizes. It draws a 4-pixel frame in its frame colour over its
// content. The parent is its owner; the panel lives as the parent's child.
//
// Coordinates: a mouse step is the difference of two screen points; the bounds are in the
// parent's coordinates. Every change of the bounds made through SetBounds (drags and keys
// included) passes through placeBounds, where a panel keeps its own limits. GUI thread only.
class TSizeablePanel : public QWidget {
    Q_OBJECT

public:
    enum class TPanelMode : std::int32_t {
        Normal = 0,
        Eyedropper = 1, // neither moves nor resizes; shows the eyedropper cursor
    };
    static constexpr TCursor crEyedropper = 1;

    using TNotifyEvent = std::function<void(TSizeablePanel& Sender)>;
    using TMouseEvent = std::function<void(TSizeablePanel& Sender, Qt::MouseButton Button,
                                           Qt::KeyboardModifiers Shift, int X, int Y)>;
    using TMouseMoveEvent =
        std::function<void(TSizeablePanel& Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;

    explicit TSizeablePanel(QWidget* owner);
    ~TSizeablePanel() override;

    bool Moving() const { return moving_; }
    bool Sizing() const { return sizing_; }
    QPoint LastPoint() const { return lastPoint_; }
    TPanelSides Sides() const { return sides_; }

    // Whether the top and bottom edges can be dragged.
    bool VerticalSizing() const { return verticalSizing_; }
    void SetVerticalSizing(bool value) { verticalSizing_ = value; }
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor color);
    TPanelMode Mode() const { return mode_; }
    void SetMode(TPanelMode mode) { mode_ = mode; }

    // The smallest size the panel takes (0 x 0 unless a panel sets more).
    int MinWidth() const { return minWidth_; }
    int MinHeight() const { return minHeight_; }

    // The menu shown on a right click; not owned.
    QMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }

    // Bounds in the parent's coordinates; the panel may correct what it is given.
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int left) { SetBounds(left, y(), width(), height()); }
    void SetTop(int top) { SetBounds(x(), top, width(), height()); }
    void SetWidth(int width) { SetBounds(x(), y(), width, this->height()); }
    void SetHeight(int height) { SetBounds(x(), y(), width(), height); }

    // The frame of every other panel of the parent turns grey; this panel comes to the front and
    // its frame turns red.
    void Select();
    // The frame turns grey.
    void Deselect();

    // Whether (X, Y) lies on a sizing edge. With SetCursor the screen cursor becomes the edge's
    // cursor (crDefault off the edges), unless it is the eyedropper. In eyedropper mode the answer
    // is always no and the screen cursor becomes the eyedropper.
    bool HitTest(int X, int Y, bool SetCursor);

    // One step of a drag by (-dx, -dy): sizing moves the sides in Sides(), moving shifts the
    // whole panel. A step that would take the panel further out of its parent than
    // kPanelKeepVisible allows stops there.
    void ApplyDrag(bool sizing, bool moving, int dx, int dy);

    // Called when the panel gains or loses the keyboard focus.
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    // Mouse events that are not part of a move or a resize; X and Y in the panel's coordinates.
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

protected:
    // The bounds the panel takes for proposed ones. The base keeps the minimum size.
    virtual QRect placeBounds(const QRect& proposed);
    // A move by the mouse or the keys is about to shift the panel by (-dx, -dy); a panel may
    // hold an axis still by setting its step to 0.
    virtual void prepareMove(int& dx, int& dy);
    // The panel's content; the frame is drawn over it. The base fills the panel's colour.
    virtual void paintContent(QPainter& painter);

    void SetMinWidth(int width) { minWidth_ = width; }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Tab stays with the panel rather than moving the focus on.
    bool focusNextPrevChild(bool next) override;

private:
    void drawFrame(QPainter& painter) const;

    bool moving_ = false;
    bool sizing_ = false;
    QPoint lastPoint_; // screen coordinates
    bool verticalSizing_ = true;
    TColor frameColor_ = clBlack;
    TPanelSides sides_ = 0;
    TPanelMode mode_ = TPanelMode::Normal;
    int minWidth_ = 0;
    int minHeight_ = 0;
    QMenu* popupMenu_ = nullptr;
};

// The arrange editor as its panels see it. The editor owns its panels and outlives them.
class TPreviewEditor {
public:
    virtual ~TPreviewEditor() = default;
    // The arrangement changed: closing the editor saves it.
    virtual void arrangementChanged() = 0;
    // The editor's background colour becomes color; the editor repaints.
    virtual void setEditorColor(TColor color) = 0;
};

// A panel that shows part of a slide in the arrange editor. Its frame is grey and turns red
// while it has the focus. Every change of its position or size tells the editor. The slide, the
// show and the editor are not owned; the editor clears the slide link before the slide goes.
class TPreviewForm : public TSizeablePanel {
    Q_OBJECT

public:
    explicit TPreviewForm(QWidget* owner);

    TPreviewEditor* Editor() const { return editor_; }
    void SetEditor(TPreviewEditor* editor) { editor_ = editor; }
    TSlide* Slide() const { return slide_; }
    void SetSlide(TSlide* slide) { slide_ = slide; }
    // The slide's number in the show (index + 1).
    int SlideNumber() const { return slideNumber_; }
    void SetSlideNumber(int number) { slideNumber_ = number; }
    TSlideShow* Show() const { return show_; }
    void SetShow(TSlideShow* show) { show_ = show; }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TPreviewEditor* editor_ = nullptr;
    TSlide* slide_ = nullptr;
    int slideNumber_ = 0;
    TSlideShow* show_ = nullptr;
};

// The panel of a slide's picture: the picture stretched over the whole panel. It also serves the
// eyedropper: in eyedropper mode a left click picks the colour under the mouse as the slide's
// background colour. Moving it takes the slide off the centre of the screen.
class TImagePreviewForm : public TPreviewForm {
    Q_OBJECT

public:
    explicit TImagePreviewForm(QWidget* owner);

    // The picture as loaded and turned; its size is what "Restore Original Dimensions" restores.
    const QImage& Bitmap() const { return bitmap_; }
    void SetBitmap(const QImage& bitmap);
    int BitmapWidth() const { return bitmapWidth_; }
    int BitmapHeight() const { return bitmapHeight_; }

    // The picture as the panel shows it: stretched smoothly to the panel's size (null without a
    // picture or for an empty panel).
    QImage StretchedBitmap() const;

protected:
    void prepareMove(int& dx, int& dy) override;
    void paintContent(QPainter& painter) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void pickColor(QPoint at);

    QImage bitmap_;
    mutable QImage stretched_; // bitmap_ at the panel's size, made when first needed
    int bitmapWidth_ = 0;
    int bitmapHeight_ = 0;
};

// The panel of one caption: the caption drawn as the editor shows it. The panel keeps itself
// where and as tall as the caption will be drawn: a caption placed by rule (centred, flush) sits
// where the rule puts it on the editor's screen and moves only along the free axis, the height is
// always the text's height, and the width (the caption's wrapping width) never falls below the
// width of "W" in the caption's font. Its corners drag only its left or right edge.
class TSlideCaptionPreviewForm : public TPreviewForm {
    Q_OBJECT

public:
    explicit TSlideCaptionPreviewForm(QWidget* owner);

    // The caption shown: one of the slide's; not owned.
    TSlideCaption* Caption() const { return caption_; }
    void SetCaption(TSlideCaption* caption) { caption_ = caption; }

    // Places and sizes the panel anew after its caption's text, font or rules changed.
    void UpdatePlacement() { SetBounds(x(), y(), width(), height()); }

protected:
    QRect placeBounds(const QRect& proposed) override;
    void prepareMove(int& dx, int& dy) override;
    void paintContent(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The panel's font and minimum width follow the caption's font.
    void takeCaptionFont();
    // The size of the screen the caption is placed on: the editor's, which covers the screen.
    QSize screenSize() const;

    TSlideCaption* caption_ = nullptr;
};

// A list box that never shows scroll bars.
class TNoScrolllistbox : public QListWidget {
    Q_OBJECT

public:
    explicit TNoScrolllistbox(QWidget* parent = nullptr);
};
