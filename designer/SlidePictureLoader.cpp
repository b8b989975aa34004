#include "designer/SlidePictureLoader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThreadPool>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <vector>

namespace {

constexpr int kWorkerNice = 10;

// Tells the GUI thread that a result came in.
class TLoadNotifier : public QObject {
    Q_OBJECT
signals:
    void Ready();
};

QString reasonFor(const QString& fileName) {
    return QStringLiteral("Lumenvale does not recognize the format of ") + fileName;
}

// The loads run on a pool of their own: Qt's painting hands work to the application's pool and
// waits for it, so a thousand queued loads there would stop the window from painting until they
// were done.
QThreadPool& picturePool() {
    static QThreadPool pool;
    return pool;
}

// The pool's threads yield to the GUI thread: decoding may use every core, but the window's
// paints and timers come first. Raising a thread's nice value cannot be undone without
// privileges, which is why the pool is ours alone.
void yieldToTheGuiThread() {
    thread_local bool done = false;
    if (done)
        return;
    done = true;
    setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kWorkerNice);
}

} // namespace

TLoadedPicture LoadSlidePicture(const QString& fileName, int thumbnailSize) {
    TLoadedPicture result;
    // Without a thumbnail only the size matters: the smallest square lets a JPEG decode at 1/8.
    QImage thumbnail;
    QString error;
    try {
        result.Status =
            LoadPictureThumbnail(fileName, std::max(thumbnailSize, 1), thumbnail, result.Size, error);
    } catch (const std::exception& e) {
        result.Status = PictureLoadStatus::Failed;
        error = QString::fromLocal8Bit(e.what());
    }
    if (result.Status != PictureLoadStatus::Loaded) {
        result.Size = QSize();
        result.ErrorText = fileName + QLatin1Char('\r') + (error.isEmpty() ? reasonFor(fileName) : error);
        return result;
    }
    if (thumbnailSize > 0)
        result.Thumbnail = thumbnail;
    return result;
}

struct TSlidePictureLoader::TShared {
    QStringList Files; // read by the workers: only through const access, which never detaches
    int ThumbnailSize = 0;
    std::atomic<bool> Cancelled{false};
    QMutex Lock;
    std::vector<std::optional<TLoadedPicture>> Results;
    QPointer<QObject> Notifier; // cleared, under Lock, before the notifier goes
};

TSlidePictureLoader::TSlidePictureLoader(const QStringList& files, int thumbnailSize, QThreadPool* pool)
    : shared_(std::make_shared<TShared>()), notifier_(std::make_unique<TLoadNotifier>()) {
    shared_->Files = files;
    shared_->ThumbnailSize = thumbnailSize;
    shared_->Results.resize(static_cast<std::size_t>(files.size()));
    shared_->Notifier = notifier_.get();
    QThreadPool* workers = pool ? pool : &picturePool();
    for (int i = 0; i < files.size(); ++i) {
        workers->start([shared = shared_, i, workers] {
            if (shared->Cancelled)
                return;
            if (workers == &picturePool())
                yieldToTheGuiThread();
            TLoadedPicture loaded =
                LoadSlidePicture(std::as_const(shared->Files).at(i), shared->ThumbnailSize);
            QMutexLocker locker(&shared->Lock);
            shared->Results[static_cast<std::size_t>(i)] = std::move(loaded);
            if (auto* notifier = static_cast<TLoadNotifier*>(shared->Notifier.data()))
                QMetaObject::invokeMethod(notifier, &TLoadNotifier::Ready, Qt::QueuedConnection);
        });
    }
}

TSlidePictureLoader::~TSlidePictureLoader() {
    shared_->Cancelled = true;
    QMutexLocker locker(&shared_->Lock);
    shared_->Notifier = nullptr;
    locker.unlock();
    notifier_.reset();
}

int TSlidePictureLoader::Count() const {
    return static_cast<int>(shared_->Files.size());
}

TLoadedPicture TSlidePictureLoader::Take(int index) {
    if (index < 0 || index >= Count())
        return {};
    auto& slot = shared_->Results[static_cast<std::size_t>(index)];
    for (;;) {
        QEventLoop wait;
        QObject::connect(static_cast<TLoadNotifier*>(notifier_.get()), &TLoadNotifier::Ready, &wait,
                         &QEventLoop::quit);
        {
            // Checked after connecting: a result that comes in from here on quits the loop.
            QMutexLocker locker(&shared_->Lock);
            if (slot) {
                TLoadedPicture result = std::move(*slot);
                slot.reset();
                return result;
            }
        }
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

#include "SlidePictureLoader.moc"
