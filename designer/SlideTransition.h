#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class TImage;
class TSlide;
class TStyleSheet;
class TTransition;

// The window in which the designer demonstrates a transition: it shows the first demonstration
// picture with the transition's name in white, then runs the transition to the second picture
// with the name in lime. GUI thread only.
class TSlideTransitionForm : public QDialog {
public:
    // The pause between the end of the run and the window closing.
    static constexpr int kPauseMilliseconds = 450;

    explicit TSlideTransitionForm(QWidget* parent = nullptr);
    ~TSlideTransitionForm() override;

    TImage* FxImage1() const { return FxImage1_; }

    // Waits the given time while the window keeps painting (user input waits); tests replace it.
    std::function<void(int milliseconds)> Pause;

    // Runs the demonstration in this window: sizes it to twice the first picture, shows it,
    // draws the first picture with Name, and runs Transition (the caller's working descriptor, a
    // random one picking from RandomSet) to the second picture with Name. A Pan runs over a
    // picture twice the window's size; a Float brings Name in as a text outline, held in
    // Transition.Region for the run and cleared afterwards. Closes the window at the end. Errors
    // reach the caller after pending events were handled (and after the pause, once the
    // transition has run).
    void Demonstrate(TTransition& Transition, const QString& Name,
                     const std::vector<std::uint8_t>& RandomSet);

    // Demonstrates slide S's transition as the show plays it: on a copy of S that belongs to no
    // show, with StyleSheet applied, and StyleSheet's random set. S is not changed.
    void DemonstrateSlide(const TSlide& S, const TStyleSheet& StyleSheet, const QString& Name);

    // The two demonstration pictures (which: 1 or 2), the same size.
    static QImage DemonstrationPicture(int which);

private:
    void FormCreate();

    TImage* FxImage1_ = nullptr;
};

// Creates the demonstration window (owned by the application), runs the demonstration of
// Transition with Name (the text the transition list shows) and frees the window. Transition is
// the caller's working copy: a slide's transition with the style sheet applied, or the style
// sheet dialog's own; RandomSet is the style sheet's random set.
void DemonstrateTransition(TTransition& Transition, const QString& Name,
                           const std::vector<std::uint8_t>& RandomSet);

// The same for slide S of a show with StyleSheet (the main window's "Show Me"): see
// TSlideTransitionForm::DemonstrateSlide.
void DemonstrateSlideTransition(const TSlide& S, const TStyleSheet& StyleSheet, const QString& Name);
