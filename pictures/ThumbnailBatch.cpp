#include "pictures/ThumbnailBatch.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace {

TPictureThumbnail thumbnailOf(const QString& fileName, int size) {
    TPictureThumbnail result;
    try {
        result.Status =
            LoadPictureThumbnail(fileName, size, result.Thumbnail, result.PictureSize, result.ErrorText);
    } catch (const EFOpenError& e) {
        result.Status = PictureLoadStatus::Failed;
        result.ErrorText = QString::fromStdString(e.what());
        result.CannotOpen = true;
    }
    return result;
}

} // namespace

std::vector<TPictureThumbnail> LoadPictureThumbnails(const QStringList& FileNames, int Size, int threads) {
    std::vector<TPictureThumbnail> results(static_cast<std::size_t>(FileNames.size()));
    if (threads <= 0)
        threads = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    threads = static_cast<int>(std::min<qsizetype>(threads, FileNames.size()));
    // Each worker takes the next name not yet taken and writes only its own result.
    std::atomic<qsizetype> next{0};
    auto work = [&] {
        for (qsizetype i = next++; i < FileNames.size(); i = next++)
            results[static_cast<std::size_t>(i)] = thumbnailOf(FileNames[i], Size);
    };
    {
        std::vector<std::jthread> workers;
        try {
            for (int t = 1; t < threads; ++t)
                workers.emplace_back(work);
        } catch (const std::system_error&) {
            // No more threads to be had: the ones there are (this one at least) do the rest.
        }
        work();
    } // the workers join here
    return results;
}
