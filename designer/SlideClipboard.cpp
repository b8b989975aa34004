#include "designer/SlideClipboard.h"

#include "model/ImageList.h"
#include "model/SlideList.h"
#include "model/SlideShow.h"
#include "showfile/ShowFile.h"
#include "showfile/ShowFileWriter.h"

#include <QEventLoop>
#include <QtEndian>

#include <atomic>

#include <cstring>
#include <thread>

namespace {

constexpr char kMarker[] = "LMVLSLD1";
constexpr int kMarkerSize = 8;
constexpr int kMaxTokenSize = 64;

TShowScreen screenOf(QSize size) {
    TShowScreen screen;
    if (size.isValid() && !size.isEmpty())
        screen.Size = size;
    return screen;
}

} // namespace

QByteArray EncodeClipboardSlides(const TClipboardSlides& slides, const QByteArray& token, QSize screen) {
    int thumbnailSize = 60;
    for (const auto& clip : slides) {
        if (!clip->Thumbnail.isNull()) {
            thumbnailSize = clip->Thumbnail.width();
            break;
        }
    }
    TImageList thumbnails;
    // A show made only to be written: it must not use up the number of the user's next new show.
    TSlideShow show(nullptr, &thumbnails);
    TSlideShow::GiveBackShowNumber();
    thumbnails.SetSize(thumbnailSize, thumbnailSize);
    show.ThumbnailSize = static_cast<std::uint8_t>(thumbnailSize);
    show.CurrentSize = screenOf(screen).Size;
    show.DesignSize = show.CurrentSize;
    for (const auto& clip : slides) {
        auto slide = std::make_unique<TSlide>(&show);
        slide->CopySlide(*clip, true, false, false);
        TSlide::AddToShow(std::move(slide), show, show.Slides().Count());
    }
    // The show is composed after the header, never copied behind it: thousands of slides make
    // a file of many megabytes.
    TShowFileWriter out;
    out.Raw(QByteArray(kMarker, kMarkerSize));
    const QByteArray tokenPart = token.left(kMaxTokenSize);
    out.U32(static_cast<quint32>(tokenPart.size()));
    out.Raw(tokenPart);
    ComposeShowFile(show, false, screenOf(screen), out);
    return out.TakeBytes();
}

TClipboardDecode DecodeClipboardSlides(const QByteArray& bytes, QSize screen, TClipboardSlides& slides,
                                       QByteArray& token) {
    if (bytes.size() < kMarkerSize || std::memcmp(bytes.constData(), kMarker, kMarkerSize) != 0)
        return TClipboardDecode::NotOurs;
    if (bytes.size() < kMarkerSize + 4)
        return TClipboardDecode::Damaged;
    const quint32 tokenSize = qFromLittleEndian<quint32>(bytes.constData() + kMarkerSize);
    if (tokenSize > kMaxTokenSize || bytes.size() < kMarkerSize + 4 + static_cast<qsizetype>(tokenSize))
        return TClipboardDecode::Damaged;
    const qsizetype showStart = kMarkerSize + 4 + tokenSize;
    TParsedShow parsed;
    // The show's bytes where they lie, without a copy.
    const QByteArray show = QByteArray::fromRawData(bytes.constData() + showStart, bytes.size() - showStart);
    if (!ParseShowFile(show, QString(), screenOf(screen), parsed).Ok() || parsed.Slides.empty())
        return TClipboardDecode::Damaged;
    TClipboardSlides read;
    for (auto& entry : parsed.Slides) {
        auto clip = std::make_unique<TClipBoardSlide>();
        clip->Assign(*entry.Slide, false, false);
        clip->Thumbnail = entry.Thumbnail;
        clip->ThumbnailIndex = entry.Thumbnail.isNull() ? -1 : 0;
        read.push_back(std::move(clip));
    }
    token = bytes.mid(kMarkerSize + 4, tokenSize);
    slides = std::move(read);
    return TClipboardDecode::Ok;
}

TClipboardDecode DecodeClipboardSlidesInBackground(const QByteArray& bytes, QSize screen,
                                                   TClipboardSlides& slides, QByteArray& token) {
    // The worker writes only these, and the GUI thread reads them only after joining it.
    TClipboardDecode result = TClipboardDecode::Damaged;
    TClipboardSlides decoded;
    QByteArray decodedToken;
    std::atomic<bool> done{false};
    QEventLoop wait;
    std::thread worker([&] {
        result = DecodeClipboardSlides(bytes, screen, decoded, decodedToken);
        done = true;
        // Posted: the loop quits once it runs, or is gone with its posted events if it never had to.
        QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // A loop that returns at once (the program is ending) waits no more: the join does.
    while (!done && wait.exec(QEventLoop::ExcludeUserInputEvents) >= 0) {
    }
    worker.join();
    if (result == TClipboardDecode::Ok) {
        slides = std::move(decoded);
        token = std::move(decodedToken);
    }
    return result;
}
