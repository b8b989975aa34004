#pragma once

#include "platform/Settings.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The forum window: why and how to join the maker's user forum, and a button that opens the
// forum's sign-up page in the browser. When the browser cannot be started the user may try again
// or take the address to the clipboard. Questions go through the message service. GUI thread only.
class TJoinEGroupForm : public QDialog {
public:
    // Opens an address in the browser; true when the desktop accepted it.
    using TAddressOpener = std::function<bool(const QString& address)>;

    // The address used when the system's settings name none. It names no real host.
    static const QString kDefaultForumAddress;

    // settings give the system's "EGROUP" value; opener shows the page (the desktop's browser,
    // for http and https addresses only, when empty).
    explicit TJoinEGroupForm(QWidget* parent = nullptr, const TSettings& settings = TSettings(),
                             TAddressOpener opener = {});

    const QString& ForumAddress() const { return forumAddress_; }

    QLabel* Label1() const { return Label1_; }
    QPlainTextEdit* Memo1() const { return Memo1_; }
    QLabel* Label3() const { return Label3_; }
    QLabel* Label5() const { return Label5_; }
    QLabel* Label6() const { return Label6_; }
    QPushButton* btnRegister() const { return btnRegister_; }
    QLabel* lblNarrative() const { return lblNarrative_; }

private:
    void FormCreate(const TSettings& settings);
    void btnRegisterClick();

    QString forumAddress_;
    TAddressOpener opener_;
    QLabel* Label1_ = nullptr;
    QPlainTextEdit* Memo1_ = nullptr;
    QLabel* Label3_ = nullptr;
    QLabel* Label5_ = nullptr;
    QLabel* Label6_ = nullptr;
    QPushButton* btnRegister_ = nullptr;
    QLabel* lblNarrative_ = nullptr;
};

// Opens a web address in the desktop's browser: only http and https addresses; false for any
// other kind of address or when the desktop refused it.
bool OpenWebAddress(const QString& address);

// Shows the forum window modally over parent and frees it.
void ShowJoinEGroupForm(QWidget* parent);
