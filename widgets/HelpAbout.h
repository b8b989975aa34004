#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The release text of the about box and the splash window: the program's version, `blanks`
// spaces and the program file's date. An empty version reads "No version information found".
QString ReleaseText(const QString& version, const QString& date, int blanks);

// The about box: the product name, the program's version and date, the maker's contact text and
// OK (Enter and Esc press it too). A passive dialog: construct, change the release label if the
// program shows other text there, exec. GUI thread only.
class TAboutForm : public QDialog {
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    QLabel* ProductName() const { return ProductName_; }
    QLabel* lblCurrent_Release() const { return lblCurrent_Release_; }
    QPlainTextEdit* Contact() const { return Contact_; }
    QPushButton* OKButton() const { return OKButton_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void fitContactText();

    QLabel* ProductName_ = nullptr;
    QLabel* lblCurrent_Release_ = nullptr;
    QPlainTextEdit* Contact_ = nullptr;
    QPushButton* OKButton_ = nullptr;
};

// Shows the about box modally over parent and frees it.
void ShowAboutForm(QWidget* parent);
