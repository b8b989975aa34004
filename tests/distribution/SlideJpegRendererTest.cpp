// Slides composed into JPEG pictures on several workers: each picture is its own slide's, in
// slide order, and a slide without a background of its own lies over the one before it.

#include "distribution/SlideJpegRenderer.h"

#include "compose/RenderSlide.h"
#include "model/ImageList.h"
#include "model/Slide.h"
#include "model/SlideCaption.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "platform/JpegCodec.h"
#include "support/PictureFixtures.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace {

using namespace std::chrono_literals;

constexpr QSize kSize(64, 48);

// A show of 64 x 48 slides with the given background colours; the slides it hands out are copies
// (as the export makes them), to be rendered.
class SlideJpegRendererTest : public testing::Test {
protected:
    void SetUp() override {
        show.CurrentSize = kSize;
        show.DesignSize = kSize;
    }

    TSlide* addSlide(QRgb background) {
        auto slide = std::make_unique<TSlide>(&show);
        slide->Background.Color =
            static_cast<TColor>(qRed(background) | (qGreen(background) << 8) | (qBlue(background) << 16));
        return TSlide::AddToShow(std::move(slide), show, show.Slides().Count());
    }

    std::vector<std::unique_ptr<TSlide>> copies() const {
        std::vector<std::unique_ptr<TSlide>> slides;
        for (int i = 0; i < show.Slides().Count(); ++i) {
            auto copy = std::make_unique<TSlide>();
            copy->ApplyStyleSheet(*show.Slides().Slide(i), show.StyleSheet, false);
            slides.push_back(std::move(copy));
        }
        return slides;
    }

    // Takes every picture in order, each within a bounded wait.
    static std::vector<TSlideJpeg> takeAll(TSlideJpegRenderer& renderer) {
        std::vector<TSlideJpeg> pictures;
        for (int i = 0; i < renderer.Count(); ++i) {
            std::optional<TSlideJpeg> picture = renderer.Take(i, 30s);
            EXPECT_TRUE(picture.has_value()) << "slide " << i << " never came";
            pictures.push_back(picture.value_or(TSlideJpeg{{}, QStringLiteral("missing")}));
        }
        return pictures;
    }

    static QRgb pixel(const TSlideJpeg& picture, QPoint at) {
        return QImage::fromData(picture.Jpeg, "JPEG").pixel(at);
    }

    static QImage picture(const TSlideJpeg& jpeg) {
        return QImage::fromData(jpeg.Jpeg, "JPEG").convertToFormat(QImage::Format_RGB32);
    }

    static bool near(QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
               std::abs(qBlue(a) - qBlue(b)) <= 8;
    }

    QTemporaryDir root;
    TImageList thumbnails;
    TSlideShow show{nullptr, &thumbnails};
};

// Each slide also has a caption in its top-left corner: text is drawn on the workers too.
TEST_F(SlideJpegRendererTest, PicturesComeInSlideOrderFromEveryWorker) {
    std::vector<QRgb> colours;
    for (int i = 0; i < 40; ++i) {
        colours.push_back(qRgb((i * 37) % 256, (i * 91) % 256, (i * 53) % 256));
        auto caption = std::make_unique<TSlideCaption>();
        caption->Lines = QStringList{QStringLiteral("Slide %1").arg(i)};
        caption->CaptionWidth = 30;
        addSlide(colours.back())->Captions.push_back(std::move(caption));
    }
    TSlideJpegRenderer renderer(copies(), kSize, 90, 4);
    EXPECT_EQ(renderer.Threads(), 4);
    const std::vector<TSlideJpeg> pictures = takeAll(renderer);
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(pictures[i].Error.isEmpty()) << pictures[i].Error.toStdString();
        EXPECT_EQ(QImage::fromData(pictures[i].Jpeg, "JPEG").size(), kSize);
        EXPECT_TRUE(near(pixel(pictures[i], {32, 24}), colours[i]));
    }
}

// An overlay slide with a small picture shows the slide before it around the picture; a slide
// after it with a background of its own does not.
TEST_F(SlideJpegRendererTest, AnOverlaySlideLiesOverThePictureBeforeIt) {
    QImage blue(16, 16, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const QString picture = root.filePath("blue.png");
    ASSERT_TRUE(blue.save(picture));
    addSlide(qRgb(255, 0, 0));
    TSlide* overlay = addSlide(qRgb(0, 255, 0));
    overlay->Overlay = true;
    overlay->FileName = picture;
    overlay->Center = true;
    overlay->Placement = {16, 16, 0, 0};
    addSlide(qRgb(255, 255, 0));
    TSlideJpegRenderer renderer(copies(), kSize, 90, 3);
    const std::vector<TSlideJpeg> pictures = takeAll(renderer);
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_TRUE(near(pixel(pictures[1], {2, 2}), qRgb(255, 0, 0)));   // the slide before it
    EXPECT_TRUE(near(pixel(pictures[1], {32, 24}), qRgb(0, 0, 255))); // its own picture
    EXPECT_TRUE(near(pixel(pictures[2], {2, 2}), qRgb(255, 255, 0)));
}

// The mean and the largest difference of red, green and blue over two pictures of one size.
struct Difference {
    double mean = 255;
    int largest = 255;
};

Difference difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull())
        return {};
    double sum = 0;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int d : {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))}) {
                sum += d;
                largest = std::max(largest, d);
            }
        }
    return {sum / (3.0 * a.width() * a.height()), largest};
}

// A photograph is decoded no larger than the page needs, straight from its file, and its picture
// on the page is the one composition gives from the whole photograph, a few levels apart where
// the photograph's noise is averaged in other groupings: placed over the whole screen, and
// cropped, turned and bordered in a smaller place. A progressive file takes its decoder's working
// memory from the renderer's budget, which is whole again at the end. Planted: noise over
// gradients, 2400 x 1800 (decoded at an eighth for the whole screen), baseline and progressive.
TEST_F(SlideJpegRendererTest, PhotographsAreDecodedAtThePagesSizeAndLookAsTheWholeOnes) {
    const QSize screen(1024, 768), page(256, 192);
    show.CurrentSize = show.DesignSize = screen;
    const QString baseline = root.filePath("photo.jpg");
    const QString progressive = root.filePath("photo.p.jpg");
    ASSERT_TRUE(fixtures::writeFile(baseline, encodeJpeg(fixtures::photoLike(2400, 1800, 5), 95)));
    ASSERT_TRUE(fixtures::run("jpegtran", {"-progressive", "-outfile", progressive, baseline}));
    TSlide* whole = addSlide(qRgb(0, 0, 0));
    whole->FileName = baseline;
    whole->Placement = {768, 1024, 0, 0};
    TSlide* placed = addSlide(qRgb(40, 80, 120));
    placed->FileName = progressive;
    placed->Placement = {500, 300, 100, 200};
    placed->PictureCrop = {300, 200, 2100, 1500};
    placed->Rotation = r90;
    placed->BorderWidth = 6;
    placed->BorderColor = 0x0000FF; // red

    TSlideJpegRenderer renderer(copies(), page, 100, 2);
    const std::vector<TSlideJpeg> pictures = takeAll(renderer);
    EXPECT_GT(renderer.DecoderMemory().MostHeld(), std::size_t{2400 * 1800 * 2}) << "the progressive file's";
    EXPECT_EQ(renderer.DecoderMemory().Held(), 0u);
    std::vector<std::unique_ptr<TSlide>> slides = copies();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(pictures[i].Error.isEmpty()) << pictures[i].Error.toStdString();
        QImage composed(page, QImage::Format_RGB32);
        composed.fill(Qt::black);
        slides[i]->RenderSlide(composed, nullptr, rsDrawAll, nullptr); // from the whole photograph
        const QImage expected =
            QImage::fromData(encodeJpeg(composed, 100), "JPEG").convertToFormat(QImage::Format_RGB32);
        const Difference d = difference(picture(pictures[i]), expected);
        EXPECT_LT(d.mean, 1.5);
        EXPECT_LE(d.largest, 12);
    }
}

// A zoom spacer's picture is the part of the photograph its zoom ends on, made from the
// photograph at the page's size: grey stripes of four pixels of the photograph, 6.4 of them to a
// pixel of the page, show on the spacer's page as they show on the screen (five pixels a pair),
// where the page-sized picture stretched up (its zoom rectangle 40 x 30 pixels of the page, each
// made four) showed them as a blur in blocks. The part shown is the one the zoom ends on: the
// stripes grow lighter downwards, so a part from elsewhere shows other levels.
TEST_F(SlideJpegRendererTest, AZoomSpacerIsMadeFromThePhotographAtThePagesSize) {
    const QSize screen(1024, 768), page(160, 120);
    show.CurrentSize = show.DesignSize = screen;
    QImage stripes(screen, QImage::Format_RGB32);
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const int level = ((x / 4) % 2 ? 190 : 20) + y * 60 / 767;
            stripes.setPixel(x, y, qRgb(level, level, level));
        }
    const QString file = root.filePath("stripes.png");
    ASSERT_TRUE(stripes.save(file));
    TSlide* photo = addSlide(qRgb(0, 0, 0));
    photo->FileName = file;
    photo->Placement = {768, 1024, 0, 0};
    TSlide* spacer = addSlide(qRgb(0, 0, 0));
    spacer->Spacer = true;
    spacer->Transition.TransitionNumber = 170;
    spacer->Transition.Milliseconds = 1000;
    spacer->ZoomTarget = 256;
    spacer->ZoomOrigin = {384, 288};
    ASSERT_TRUE(spacer->GetDisplayable());

    TSlideJpegRenderer renderer(copies(), page, 95, 2);
    const std::vector<TSlideJpeg> pictures = takeAll(renderer);
    ASSERT_TRUE(pictures[1].Error.isEmpty()) << pictures[1].Error.toStdString();
    const QImage shown = picture(pictures[1]);
    const QImage zoomed =
        stripes.copy(384, 288, 256, 192).scaled(page, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage blocky = stripes.scaled(page, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .copy(60, 45, 40, 30)
                              .scaled(page);
    ASSERT_GT(difference(blocky, zoomed).mean, 40) << "the fixture tells the two apart";
    const Difference d = difference(shown, zoomed);
    EXPECT_LT(d.mean, 8) << "largest " << d.largest;
}

TEST_F(SlideJpegRendererTest, APictureThatIsGoneIsNamed) {
    addSlide(qRgb(255, 0, 0));
    TSlide* lost = addSlide(qRgb(0, 255, 0));
    lost->FileName = root.filePath("gone.png");
    lost->Placement = {16, 16, 0, 0};
    TSlideJpegRenderer renderer(copies(), kSize, 90, 2);
    const std::vector<TSlideJpeg> pictures = takeAll(renderer);
    EXPECT_TRUE(pictures[0].Error.isEmpty());
    EXPECT_TRUE(pictures[1].Jpeg.isEmpty());
    EXPECT_TRUE(pictures[1].Error.contains(root.filePath("gone.png"))) << pictures[1].Error.toStdString();
    EXPECT_TRUE(pictures[1].Error.contains("slide 2")) << pictures[1].Error.toStdString();
}

// Stopping, or giving up the renderer before every picture was taken, ends the workers: the
// test would hang in the destructor otherwise.
TEST_F(SlideJpegRendererTest, StoppingEndsTheWorkersWithPicturesUntaken) {
    for (int i = 0; i < 200; ++i)
        addSlide(qRgb(i, 0, 0));
    {
        TSlideJpegRenderer renderer(copies(), kSize, 90, 4);
        ASSERT_TRUE(renderer.Take(0, 30s).has_value());
        renderer.Stop();
    }
    TSlideJpegRenderer untaken(copies(), kSize, 90, 4);
    ASSERT_TRUE(untaken.Take(0, 30s).has_value());
}

} // namespace
