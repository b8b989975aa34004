/*
 * Builds the HTML page that runs one of the applets over a show's pictures, and the names of the
 * files placed beside it. AnfyPageText writes the page head, a body in the background colour and
 * an applet tag sized from the settings. It then adds per-slide image, link and status parameters,
 * the pause, and the chosen applet's own parameters from addAppletParameters. Colour parameters,
 * fixed tuning values and an optional background sound follow. TPageLines collects the lines and
 * joins them with CR LF.
 */
#include "distribution/AnfyPage.h"

#include "base/ColorToRGB.h"

#include <array>

namespace {

// Indexed by the TAnfyApplet value, so the order must match the enum: CrossFade 0, BookFlip 1,
// Mosaic 2.
constexpr std::array<const char*, kAnfyAppletCount> kAppletNames{"AnFade", "bookflip", "mosaic"};

// The page as lines; AnfyPageText ends each with CR LF.
class TPageLines {
public:
    void add(const QString& line) { lines_ << line; }
    QByteArray bytes() const {
        QByteArray text;
        for (const QString& line : lines_)
            text += line.toLatin1() + "\r\n"; // escaped names leave nothing outside ASCII
        return text;
    }

private:
    QStringList lines_;
};

// Each applet reads its own parameter names, quoted or not exactly as written here. Book Flip gets
// one flipN line per slide, all with the same style, so 3 slides give flip1 to flip3. Mosaic
// always gets 16 tile steps and no back image.
void addAppletParameters(TPageLines& page, const TAnfyPageSettings& s) {
    const auto number = [](int value) { return QString::number(value); };
    switch (s.Applet) {
    case TAnfyApplet::CrossFade:
        page.add(QStringLiteral("    <param name=speed value=\"") + number(s.FadeSpeed) +
                 QStringLiteral("\">"));
        page.add(QStringLiteral("    <param name=\"progressivefade\" value=\"") +
                 (s.ProgressiveFade ? QStringLiteral("YES") : QStringLiteral("NO")) + QStringLiteral("\">"));
        break;
    case TAnfyApplet::BookFlip:
        page.add(QStringLiteral("    <param name=\"speed\" value=\"") + number(s.FlipSpeed) +
                 QStringLiteral("\">"));
        page.add(QStringLiteral("    <param name=\"flipcurve\" value=\"") + number(s.FlipCurve) +
                 QStringLiteral("\">"));
        for (int i = 1; i <= s.SlideCount; ++i)
            page.add(QStringLiteral("    <param name=\"flip") + number(i) + QStringLiteral("\" value=\"") +
                     number(s.FlipStyle) + QStringLiteral("\">"));
        page.add(QStringLiteral("    <param name=\"shading\" value=\"0\">"));
        break;
    case TAnfyApplet::Mosaic:
        page.add(QStringLiteral("    <param name=tileswidth value=") + number(s.TilesWidth) +
                 QStringLiteral(">"));
        page.add(QStringLiteral("    <param name=tilesheight value=") + number(s.TilesHeight) +
                 QStringLiteral(">"));
        page.add(QStringLiteral("    <param name=tilesteps value=16>"));
        page.add(QStringLiteral("    <param name=backimage value=\"NO\">"));
        break;
    }
}

} // namespace

QString AnfyAppletName(TAnfyApplet applet) {
    // The enum's int value is the array index, so Mosaic (2) gives "mosaic".
    return QString::fromLatin1(kAppletNames[static_cast<std::size_t>(applet)]);
}

QStringList AnfyAppletFiles(TAnfyApplet applet) {
    const QString name = AnfyAppletName(applet);
    return {QStringLiteral("anfy.class"), QStringLiteral("lware.class"), name + QStringLiteral(".class"),
            name + QStringLiteral(".jar")};
}

QString AnfyPictureName(int index) {
    // %.4d pads the index to four digits, so index 7 gives "SLD0007.jpg". An index of 10000 or
    // more gives five digits.
    return QString::asprintf("SLD%.4d.jpg", index);
}

QString HtmlEscaped(const QString& text) {
    QString escaped;
    // Going through UCS-4 turns a character outside the 16-bit range into a single reference:
    // U+1F600 becomes "&#128512;", not two surrogate references.
    for (const char32_t c : text.toUcs4()) {
        switch (c) {
        case U'&':
            escaped += QStringLiteral("&amp;");
            break;
        case U'<':
            escaped += QStringLiteral("&lt;");
            break;
        case U'>':
            escaped += QStringLiteral("&gt;");
            break;
        case U'"':
            escaped += QStringLiteral("&quot;");
            break;
        default:
            // Only printable ASCII (0x20 to 0x7E) is kept as it is. Tab, DEL and everything above
            // become decimal references, so é (0xE9) gives "&#233;".
            if (c >= 0x20 && c < 0x7F)
                escaped += QChar(static_cast<char16_t>(c));
            else
                escaped += QStringLiteral("&#%1;").arg(static_cast<unsigned>(c));
        }
    }
    return escaped;
}

QByteArray AnfyPageText(const TAnfyPageSettings& s) {
    const QRgb rgb = ColorToRGB(s.Background);
    // Background is stored as 0x00BBGGRR; after ColorToRGB the hex is written in red, green, blue
    // order, two upper-case digits each. Pure red gives "FF0000".
    const QString hex = QString::asprintf("%2.2X%2.2X%2.2X", qRed(rgb), qGreen(rgb), qBlue(rgb));
    const QString applet = AnfyAppletName(s.Applet);
    const auto number = [](int value) { return QString::number(value); };

    TPageLines page;
    page.add(QStringLiteral("<html>"));
    page.add(QStringLiteral("<head>"));
    page.add(QStringLiteral("<title>") + HtmlEscaped(s.Title) + QStringLiteral("</title>"));
    page.add(QStringLiteral("   </head>"));
    page.add(QStringLiteral(" "));
    page.add(QStringLiteral("<body bgcolor=\"#") + hex + QStringLiteral("\">"));
    page.add(QStringLiteral(" "));
    page.add(QStringLiteral("<p><br></p>"));
    page.add(QStringLiteral(" "));
    page.add(QStringLiteral("<center><p>"));
    page.add(QStringLiteral("<applet archive=\"") + applet + QStringLiteral(".jar\" code=\"") + applet +
             QStringLiteral(".class\" width=") + number(s.AppletSize.width()) + QStringLiteral(" height=") +
             number(s.AppletSize.height()) + QStringLiteral(">"));
    page.add(QStringLiteral("   <param name=res value=\"1\">"));
    // The parameters count from 1 while the pictures count from 0, so image1 is SLD0000.jpg and
    // image3 is SLD0002.jpg.
    for (int i = 1; i <= s.SlideCount; ++i)
        page.add(QStringLiteral("     <param name=image") + number(i) + QStringLiteral(" value=\"") +
                 AnfyPictureName(i - 1) + QStringLiteral("\">"));
    for (int i = 1; i <= s.SlideCount; ++i)
        page.add(QStringLiteral("     <param name=link") + number(i) + QStringLiteral(" value=\"NO\">"));
    for (int i = 1; i <= s.SlideCount; ++i)
        page.add(QStringLiteral("     <param name=statusmsg") + number(i) + QStringLiteral(" value=\"\">"));
    // The applets take the pause in milliseconds.
    page.add(QStringLiteral("    <param name=\"pause\" value=\"") + number(s.PauseSeconds) +
             QStringLiteral("000\">"));
    // Goes after the shared parameters and the pause, and before the colour and tuning parameters.
    addAppletParameters(page, s);
    // Cross-Fade gets no colour parameters. The others get the background as three decimal
    // components from 0 to 255, for example backr 255 for red.
    if (s.Applet != TAnfyApplet::CrossFade) {
        page.add(QStringLiteral("    <param name=backr value=\"") + number(qRed(rgb)) +
                 QStringLiteral("\">"));
        page.add(QStringLiteral("    <param name=backg value=\"") + number(qGreen(rgb)) +
                 QStringLiteral("\">"));
        page.add(QStringLiteral("    <param name=backb value=\"") + number(qBlue(rgb)) +
                 QStringLiteral("\">"));
    }
    page.add(QStringLiteral("    <param name=overimg value=\"NO\">"));
    page.add(QStringLiteral("    <param name=memdelay value=\"1000\">"));
    page.add(QStringLiteral("    <param name=priority value=\"3\">"));
    page.add(QStringLiteral("    <param name=MinSYNC value=\"10\">"));
    page.add(QStringLiteral("    Sorry, your browser doesn't support Java."));
    page.add(QStringLiteral("    </applet>"));
    // An empty SoundName leaves out BGSOUND entirely. Otherwise the tag spans two or three lines,
    // with ">" alone on the last one.
    if (!s.SoundName.isEmpty()) {
        page.add(QStringLiteral("<BGSOUND SRC=\"") + HtmlEscaped(s.SoundName) + QStringLiteral("\""));
        if (s.LoopSound)
            page.add(QStringLiteral("  LOOP=\"INFINITE\""));
        page.add(QStringLiteral(">"));
    }
    page.add(QStringLiteral("</body>"));
    page.add(QStringLiteral("</html>"));
    return page.bytes();
}
