#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class QWidget;

// How the title of the tip window lies in its label: across, and from top to bottom.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };

// The tip-of-the-day component: it keeps the tips, the title's look and the "Show tips at
// startup" answer, and Execute shows them in a TKRVTipDialogForm. Whoever owns the component
// keeps ShowAtStart where it belongs (the designer keeps it in its settings). GUI thread only.
class TKRVTipDialog {
public:
    TKRVTipDialog();

    // Shows the tip window modally (over `parent` when given, centred on the screen) and takes
    // the box's state back into ShowAtStart. Always false: the window has no answer to give.
    bool Execute(QWidget* parent = nullptr);

    const QStringList& Tips() const { return tips_; }
    void setTips(const QStringList& value);
    bool ShowAtStart() const { return showAtStart_; }
    void setShowAtStart(bool value);
    const QString& TitleLabel() const { return titleLabel_; }
    void setTitleLabel(const QString& value);
    const QFont& TitleFont() const { return titleFont_; }
    void setTitleFont(const QFont& value);
    TAlignment TitleAlignment() const { return titleAlignment_; }
    void setTitleAlignment(TAlignment value);
    TTextLayout TitleLayout() const { return titleLayout_; }
    void setTitleLayout(TTextLayout value);

private:
    QStringList tips_;
    bool showAtStart_ = false;
    QString titleLabel_;
    QFont titleFont_;
    TAlignment titleAlignment_ = taLeftJustify;
    TTextLayout titleLayout_ = tlTop;
};

// The designer's tips, in the order they were written.
const QStringList& DesignerTips();

// Gives a component the designer's title, title font, tips and ShowAtStart false.
void SetUpDesignerTipDialog(TKRVTipDialog& dialog);

// Runs the designer's tip window with the box set to showAtStart (the designer's "SHOW_TIP"
// setting) and returns the box's state when the window closed, for the caller to store.
bool RunTipDialog(QWidget* parent, bool showAtStart);
