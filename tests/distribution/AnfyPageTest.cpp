// The web page for the three applets, byte for byte, and the names that go into it.

#include "distribution/AnfyPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The lines joined as the page writes them: each ends in CR LF.
QByteArray crlf(const std::vector<std::string>& lines) {
    // Starting empty means an empty list gives an empty array; each line, including the last, gets
    // its own CR LF.
    QByteArray text;
    for (const std::string& line : lines)
        text += QByteArray::fromStdString(line) + "\r\n";
    return text;
}

// The lines every page starts with, up to the pause, for two slides.
std::vector<std::string> head(const std::string& title, const std::string& colour, const std::string& applet,
                              int width, int height) {
    // These lines match every page with two slides: one image, link and status parameter per
    // slide, the pictures named SLD0000.jpg and SLD0001.jpg. The applet name appears twice, once
    // as the archive's .jar and once as the .class.
    return {"<html>",
            "<head>",
            "<title>" + title + "</title>",
            "   </head>",
            " ",
            "<body bgcolor=\"#" + colour + "\">",
            " ",
            "<p><br></p>",
            " ",
            "<center><p>",
            "<applet archive=\"" + applet + ".jar\" code=\"" + applet +
                ".class\" width=" + std::to_string(width) + " height=" + std::to_string(height) + ">",
            "   <param name=res value=\"1\">",
            "     <param name=image1 value=\"SLD0000.jpg\">",
            "     <param name=image2 value=\"SLD0001.jpg\">",
            "     <param name=link1 value=\"NO\">",
            "     <param name=link2 value=\"NO\">",
            "     <param name=statusmsg1 value=\"\">",
            "     <param name=statusmsg2 value=\"\">"};
}

void append(std::vector<std::string>& lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
}

// These tail lines come after each applet's own parameters and close the applet element. The
// fallback sentence inside it is what a browser without Java shows.
const std::vector<std::string> kTail{
    "    <param name=overimg value=\"NO\">",         "    <param name=memdelay value=\"1000\">",
    "    <param name=priority value=\"3\">",         "    <param name=MinSYNC value=\"10\">",
    "    Sorry, your browser doesn't support Java.", "    </applet>"};

// Fields left unset keep their defaults. The expected pages show these as a 4000 ms pause and a
// white background (FFFFFF, or 255 for each of red, green and blue).
TAnfyPageSettings twoSlides(TAnfyApplet applet) {
    TAnfyPageSettings s;
    s.Applet = applet;
    s.AppletSize = QSize(160, 120);
    s.SlideCount = 2;
    s.Title = QStringLiteral("My Trip.sho");
    return s;
}

// Without a sound the page has no BGSOUND element, and CrossFade writes no backr/backg/backb
// lines. PauseSeconds 9 is written in milliseconds as 9000, and ProgressiveFade true becomes
// "YES".
TEST(AnfyPage, CrossFadeWithoutSoundHasNoBackColour) {
    TAnfyPageSettings s = twoSlides(TAnfyApplet::CrossFade);
    s.FadeSpeed = 77;
    s.ProgressiveFade = true;
    s.PauseSeconds = 9;
    std::vector<std::string> lines = head("My Trip.sho", "FFFFFF", "AnFade", 160, 120);
    append(lines, {"    <param name=\"pause\" value=\"9000\">", "    <param name=speed value=\"77\">",
                   "    <param name=\"progressivefade\" value=\"YES\">"});
    append(lines, kTail);
    append(lines, {"</body>", "</html>"});
    EXPECT_EQ(AnfyPageText(s), crlf(lines));
}

TEST(AnfyPage, BookFlipFlipsEverySlideAndCarriesTheColourInUpperCaseHex) {
    TAnfyPageSettings s = twoSlides(TAnfyApplet::BookFlip);
    // The colour is read from the low byte up. The hex is written red first as CB660A, and the
    // decimal parameters are CB=203, 66=102 and 0A=10.
    s.Background = 0x0A66CB; // 0x00BBGGRR: red CB, green 66, blue 0A
    s.FlipSpeed = 12;
    s.FlipCurve = 7;
    // The one FlipStyle value is repeated as flip1 and flip2, one parameter per slide.
    s.FlipStyle = 5;
    s.SoundName = QStringLiteral("Gamma.wav");
    // LoopSound is what adds the LOOP="INFINITE" line between the BGSOUND source and its closing
    // ">".
    s.LoopSound = true;
    std::vector<std::string> lines = head("My Trip.sho", "CB660A", "bookflip", 160, 120);
    append(lines, {"    <param name=\"pause\" value=\"4000\">", "    <param name=\"speed\" value=\"12\">",
                   "    <param name=\"flipcurve\" value=\"7\">", "    <param name=\"flip1\" value=\"5\">",
                   "    <param name=\"flip2\" value=\"5\">", "    <param name=\"shading\" value=\"0\">",
                   "    <param name=backr value=\"203\">", "    <param name=backg value=\"102\">",
                   "    <param name=backb value=\"10\">"});
    append(lines, kTail);
    append(lines, {"<BGSOUND SRC=\"Gamma.wav\"", "  LOOP=\"INFINITE\"", ">", "</body>", "</html>"});
    EXPECT_EQ(AnfyPageText(s), crlf(lines));
}

TEST(AnfyPage, MosaicWithASoundThatDoesNotLoop) {
    TAnfyPageSettings s = twoSlides(TAnfyApplet::Mosaic);
    s.AppletSize = QSize(448, 336);
    s.TilesWidth = 10;
    s.TilesHeight = 16;
    // With LoopSound left false, the BGSOUND element holds only its source.
    s.SoundName = QStringLiteral("song.mp3");
    std::vector<std::string> lines = head("My Trip.sho", "FFFFFF", "mosaic", 448, 336);
    append(lines, {"    <param name=\"pause\" value=\"4000\">", "    <param name=tileswidth value=10>",
                   "    <param name=tilesheight value=16>", "    <param name=tilesteps value=16>",
                   "    <param name=backimage value=\"NO\">", "    <param name=backr value=\"255\">",
                   "    <param name=backg value=\"255\">", "    <param name=backb value=\"255\">"});
    append(lines, kTail);
    append(lines, {"<BGSOUND SRC=\"song.mp3\"", ">", "</body>", "</html>"});
    EXPECT_EQ(AnfyPageText(s), crlf(lines));
}

TEST(AnfyPage, NamesAreEscapedAndPlainNamesKept) {
    struct Case {
        QString name;
        QByteArray escaped;
    };
    // The plain name shows that spaces, digits and parentheses pass through untouched. Each of < >
    // & " becomes its named entity. A character beyond ASCII becomes a decimal reference to its
    // code point: é is 233, and the emoji, two UTF-16 units, becomes the single reference 128512.
    const std::vector<Case> cases{
        {QStringLiteral("Holiday 2024 (final).sho"), "Holiday 2024 (final).sho"},
        {QStringLiteral("a<b>&\"c\".sho"), "a&lt;b&gt;&amp;&quot;c&quot;.sho"},
        {QStringLiteral("</title><script>x</script>.sho"),
         "&lt;/title&gt;&lt;script&gt;x&lt;/script&gt;.sho"},
        {QString::fromUtf8("Caf\u00e9 \U0001F600.sho"), "Caf&#233; &#128512;.sho"},
    };
    for (const Case& c : cases) {
        // This names the failing case in the report, since all the cases share one test.
        SCOPED_TRACE(c.name.toStdString());
        TAnfyPageSettings s = twoSlides(TAnfyApplet::CrossFade);
        s.Title = c.name;
        s.SoundName = c.name;
        const QByteArray page = AnfyPageText(s);
        // Matching the closing tag and the CR LF as well checks that the escaped name fills the
        // whole title line. A partial match of the same text would not pass.
        EXPECT_TRUE(page.contains("<title>" + c.escaped + "</title>\r\n"));
        // The sound name is escaped by the same rule in the BGSOUND source as in the title.
        EXPECT_TRUE(page.contains("<BGSOUND SRC=\"" + c.escaped + "\"\r\n"));
        // Nothing but ASCII, whatever encoding the browser takes the page for.
        EXPECT_TRUE(std::all_of(page.begin(), page.end(),
                                [](char b) { return static_cast<unsigned char>(b) < 0x80; }));
    }
}

TEST(AnfyPage, PictureAndAppletFileNames) {
    // Slide numbers are padded to at least four digits but never cut, so 11 gives SLD0011 and
    // 12345 keeps all five digits.
    EXPECT_EQ(AnfyPictureName(0), "SLD0000.jpg");
    EXPECT_EQ(AnfyPictureName(11), "SLD0011.jpg");
    EXPECT_EQ(AnfyPictureName(12345), "SLD12345.jpg");
    // Each applet takes the same two shared classes, anfy and lware, then its own class and jar.
    // These carry the same names the page's applet element refers to.
    EXPECT_EQ(AnfyAppletFiles(TAnfyApplet::CrossFade),
              (QStringList{"anfy.class", "lware.class", "AnFade.class", "AnFade.jar"}));
    EXPECT_EQ(AnfyAppletFiles(TAnfyApplet::BookFlip),
              (QStringList{"anfy.class", "lware.class", "bookflip.class", "bookflip.jar"}));
    EXPECT_EQ(AnfyAppletFiles(TAnfyApplet::Mosaic),
              (QStringList{"anfy.class", "lware.class", "mosaic.class", "mosaic.jar"}));
}

} // namespace
