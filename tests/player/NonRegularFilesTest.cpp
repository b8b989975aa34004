// Every reader of a named file opens regular files only: a FIFO (whose open would wait for a
// writer forever), an endless device, a folder and a socket named as a picture, a texture, a
// show, a sound, a video clip or a font are refused at once with a reason, and nothing is read
// from them.

#include "model/Background.h"
#include "model/SlideShow.h"
#include "pictures/LoadPictureUnit.h"
#include "platform/Fonts.h"
#include "platform/RegularFile.h"
#include "platform/SoundDecoder.h"
#include "platform/VideoClip.h"
#include "player/ImageLoadThread.h"
#include "showfile/ShowFile.h"

#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// One kind of non-regular file. what labels it in failure messages and names its links, path is
// where it lives, and reason is the word the refusal text must contain.
struct NonRegularFile {
    const char* what;
    QString path;
    const char* reason; // what the refusal says the name is
};

class NonRegularFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        const QString fifo = tmp.filePath(QStringLiteral("pipe"));
        // Any reader that opened this FIFO without checking first would block waiting for a
        // writer, so a hang in these tests is itself a failure.
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString folder = tmp.filePath(QStringLiteral("folder"));
        ASSERT_TRUE(QDir().mkdir(folder));
        // The two devices are system files. The FIFO and the folder live in the per-test
        // QTemporaryDir.
        files = {{"FIFO", fifo, "FIFO"},
                 {"/dev/zero", QStringLiteral("/dev/zero"), "device"},
                 {"/dev/urandom", QStringLiteral("/dev/urandom"), "device"},
                 {"folder", folder, "folder"}};
        // A Unix socket is added only if one can be created, its path fits in sun_path with room
        // left for the terminating zero of the zero-filled address, and bind succeeds. Otherwise
        // the cases run without a socket.
        const QString socketPath = tmp.filePath(QStringLiteral("socket"));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(socketPath);
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (socket_ >= 0 && static_cast<std::size_t>(name.size()) < sizeof address.sun_path) {
            std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
            if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                files.push_back({"socket", socketPath, "socket"});
        }
    }
    // Only the descriptor is closed here; the socket's file goes with the temporary folder.
    void TearDown() override {
        if (socket_ >= 0)
            ::close(socket_);
    }

    // The same non-regular file, named with an extension the reader looks for.
    QString named(const NonRegularFile& file, const QString& extension) const {
        if (file.path.startsWith(QLatin1String("/dev/")))
            return file.path; // a device keeps its own name: the check must not rely on the extension
        // Other kinds get a symlink such as "FIFO.png" that points at the file. Readers that
        // choose a decoder by extension are reached this way, and they must still refuse once the
        // link is followed.
        const QString link = tmp.filePath(QLatin1String(file.what) + QStringLiteral(".") + extension);
        QFile::link(file.path, link);
        return link;
    }

    QTemporaryDir tmp;
    std::vector<NonRegularFile> files;
    int socket_ = -1;
};

TEST_F(NonRegularFilesTest, TheOpenHelperSaysWhatTheNameIs) {
    for (const NonRegularFile& file : files) {
        QFile opened;
        std::int64_t size = -1;
        QString reason;
        // The helper must fail, give a reason naming the kind of file, and leave the QFile closed.
        // readRegularFile must also leave the buffer empty.
        EXPECT_FALSE(openRegularFile(file.path, opened, size, reason)) << file.what;
        EXPECT_TRUE(reason.contains(QLatin1String(file.reason))) << file.what << ": " << reason.toStdString();
        EXPECT_FALSE(opened.isOpen()) << file.what;
        QByteArray bytes;
        EXPECT_FALSE(readRegularFile(file.path, 1 << 20, bytes, reason)) << file.what;
        EXPECT_TRUE(bytes.isEmpty()) << file.what;
    }
    QByteArray bytes;
    QString reason;
    const QString big = tmp.filePath(QStringLiteral("big.bin"));
    QFile out(big);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(100, 'x'));
    out.close();
    // The size limit is inclusive: a 100-byte file is refused at a limit of 99, with "larger than
    // 99 bytes" in the reason, and read whole at a limit of 100.
    EXPECT_FALSE(readRegularFile(big, 99, bytes, reason));
    EXPECT_TRUE(reason.contains(QLatin1String("larger than 99 bytes"))) << reason.toStdString();
    EXPECT_TRUE(readRegularFile(big, 100, bytes, reason));
    EXPECT_EQ(bytes.size(), 100);
}

TEST_F(NonRegularFilesTest, PicturesAreRefusedWithTheNameAndTheReason) {
    for (const NonRegularFile& file : files) {
        // The extensions reach several picture decoders, and also the video clip path through
        // "avi".
        for (const char* extension : {"png", "jpg", "sgi", "cel", "avi"}) {
            const QString name = named(file, QLatin1String(extension));
            QImage picture;
            QString error;
            try {
                // A refusal here comes as an EFOpenError whose text must contain both the path and
                // the reason. Returning normally counts as a failure.
                LoadPictureFile(name, picture, error);
                ADD_FAILURE() << file.what << " as " << extension << " was opened";
            } catch (const EFOpenError& e) {
                const QString text = QString::fromStdString(e.what());
                EXPECT_TRUE(text.contains(name)) << text.toStdString();
                EXPECT_TRUE(text.contains(QLatin1String(file.reason))) << text.toStdString();
            }
            try {
                // For the thumbnail loader, only the throw is checked.
                LoadPictureFileAtLeast(name, picture, error, QSize(60, 60)); // the thumbnail path
                ADD_FAILURE() << file.what << " as a thumbnail was opened";
            } catch (const EFOpenError&) {
            }
            QByteArray bytes;
            EXPECT_FALSE(ReadPictureFile(name, bytes)) << file.what;
            EXPECT_TRUE(bytes.isEmpty()) << file.what;
        }
        QString error;
        // LoadAviThumbnail does not throw. It sets error and returns a square with sides of
        // kVideoFallbackSide.
        const QImage stand = LoadAviThumbnail(named(file, QStringLiteral("clip")), error);
        EXPECT_FALSE(error.isEmpty()) << file.what; // the blue square stands in for the clip
        EXPECT_EQ(stand.size(), QSize(kVideoFallbackSide, kVideoFallbackSide)) << file.what;
    }
}

TEST_F(NonRegularFilesTest, TexturesAreLeftOutAndTheBackgroundIsStillDrawn) {
    for (const NonRegularFile& file : files) {
        TBackground background;
        background.Color = 0x204060; // BGR: red 0x60, green 0x40, blue 0x20
        // The brush is clear and the texture is refused, yet the centre pixel must hold Color. So
        // the background is still filled with its plain colour.
        background.Brush_Style = bsClear;
        background.Use_Texture = true;
        background.Texture = named(file, QStringLiteral("bmp"));
        QImage canvas(40, 30, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        background.Draw(painter, 40, 30);
        painter.end();
        EXPECT_EQ(canvas.pixel(20, 15), qRgb(0x60, 0x40, 0x20)) << file.what;
    }
}

TEST_F(NonRegularFilesTest, ShowsSoundsClipsAndFontsAreRefused) {
    for (const NonRegularFile& file : files) {
        TSlideShow show;
        const TShowFileResult result =
            ReadShowFile(show, named(file, QStringLiteral("bld")), TShowScreen{QSize(800, 600), 96, 96});
        EXPECT_EQ(result.Status, TShowFileStatus::CannotOpen) << file.what;
        EXPECT_TRUE(result.Text.contains(QLatin1String(file.reason))) << result.Text.toStdString();

        QString error;
        EXPECT_EQ(lvsound::openSoundDecoder(named(file, QStringLiteral("wav")), 44100, error), nullptr)
            << file.what;
        EXPECT_TRUE(error.contains(QLatin1String(file.reason))) << file.what << ": " << error.toStdString();
        // The same name is refused again when opened as a video clip's sound; here only the null
        // result is checked.
        EXPECT_EQ(lvsound::openSoundDecoder(named(file, QStringLiteral("avi")), 44100, error,
                                            lvsound::SoundSource::VideoClip),
                  nullptr)
            << file.what;

        // Both font helpers must return false for every kind of file.
        EXPECT_FALSE(fontEmbeddingFlags(named(file, QStringLiteral("ttf")), 0)) << file.what;
        EXPECT_FALSE(addProcessFontFile(named(file, QStringLiteral("otf")))) << file.what;
    }
}

} // namespace
