// The registry of effect classes and the shared flicker-free cut.

#include "transitions/TransEffFlickerFree.h"
#include "transitions/TransEffRegistry.h"
#include "transitions/teRender.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class TRegistryProbe : public TFlickerFreeTransition {
public:
    QString ClassName() const override { return QStringLiteral("TRegistryProbe"); }
};

// The registry is one list for the whole process, and the first entry is the flicker-free cut. A
// name is accepted once, so only the first of the three registrations below adds an entry. That
// entry stays registered, so tests that later walk TransitionClasses() also meet the probe.
TEST(Registry, HoldsEachClassOnceInRegistrationOrder) {
    const auto& classes = TransitionClasses();
    ASSERT_FALSE(classes.empty());
    EXPECT_EQ(classes.front().className, "TFlickerFreeTransition");
    const std::size_t before = classes.size();
    EXPECT_TRUE(RegisterTransition<TRegistryProbe>());
    EXPECT_FALSE(RegisterTransition<TRegistryProbe>()); // a second registration is ignored
    // Registering a name that is already held is refused for the name-and-factory form too, so the
    // template form and this form share one duplicate check.
    EXPECT_FALSE(RegisterTransition(QStringLiteral("TRegistryProbe"),
                                    [] { return std::make_unique<TRegistryProbe>(); }));
    ASSERT_EQ(TransitionClasses().size(), before + 1);
    EXPECT_EQ(TransitionClasses().back().className, "TRegistryProbe");
}

// Lookup goes by the class name string, and a name that was never registered yields nullptr rather
// than an effect.
TEST(Registry, CreatesEffectsByClassName) {
    auto cut = CreateTransitionEffectByClassName(QStringLiteral("TFlickerFreeTransition"));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->Description(), "Flicker free cut");
    EXPECT_EQ(CreateTransitionEffectByClassName(QStringLiteral("TNoSuchTransition")), nullptr);
    // Every registered class makes an effect of its own name.
    for (const TTransitionClass& c : TransitionClasses())
        EXPECT_EQ(c.create()->ClassName(), c.className);
}

// SharedFlickerFreeTransition() hands back the same object on every call, as the address
// comparison shows. That object is enabled and set to cut without flicker when it is disabled.
TEST(FlickerFree, SharedCutIsFlickerFreeWhenDisabled) {
    TFlickerFreeTransition& shared = SharedFlickerFreeTransition();
    EXPECT_EQ(&shared, &SharedFlickerFreeTransition());
    EXPECT_TRUE(shared.FlickerFreeWhenDisabled());
    EXPECT_TRUE(shared.Enabled());
}

// The picture turns from blue to red only after Prepare, and Execute is the only step left to
// fetch it through transitionPicture(). So the single red paint must come from the cut reading the
// new look during Execute.
TEST(FlickerFree, OnScreenTheNewLookReplacesTheOldInOnePaint) {
    class Canvas : public QWidget, public TransitionPictureSource {
    public:
        QImage picture{40, 20, QImage::Format_RGB32};
        const QImage& transitionPicture() const override { return picture; }
        void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, picture); }
    } control;
    control.resize(40, 20);
    control.picture.fill(0xFF0000FFu);
    control.show();
    // The spy is an application-wide event filter. It records the bottom-right pixel of the render
    // window's surface each time that window gets a paint event.
    struct PaintSpy : QObject {
        std::vector<QRgb> painted;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                if (auto* w = qobject_cast<TTERenderWindow*>(o); w && w->surface())
                    painted.push_back(w->surface()->pixel(39, 19));
            // Returning false lets every event go on to its object, so the spy only watches and
            // never changes what gets painted.
            return false;
        }
    } spy;
    TFlickerFreeTransition& cut = SharedFlickerFreeTransition();
    ASSERT_TRUE(cut.Prepare(&control, QRect(0, 0, 40, 20)));
    EXPECT_EQ(cut.SourceImage(), nullptr); // the cut needs no old picture
    control.picture.fill(0xFFFF0000u);
    // The filter is installed only around Execute, so paints caused by show() and Prepare are not
    // counted.
    qApp->installEventFilter(&spy);
    cut.Execute();
    qApp->removeEventFilter(&spy);
    EXPECT_EQ(spy.painted, (std::vector<QRgb>{0xFFFF0000u}));
    // Once Execute returns, the cut has given up the single on-screen slot on its own, without an
    // Unprepare call.
    EXPECT_FALSE(TransitionBusy());
}

} // namespace
