// The header's lines: what is accepted, what is refused with which text, and that a
// header cut short ends the load.

#include "hdrTesting.h"
#include "pluginReturn.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One header given to the loader: the result code load must return and the description text the
// header must carry afterwards. The what text names the case in the trace.
struct HeaderCase {
    const char* what;
    std::string text;
    int code;
    const char* description;
};

// A header line of 128 bytes with no line feed. The GAMMA line after it must still be read as its
// own line, which gives the description "Gamma: 2".
const std::string longLine(128, 'x');

// Each header is followed by 8 bytes: two flat pixels.
const HeaderCase headerCases[] = {
    {"the format in any mix of cases", "#?RADIANCE\nformat=32-BIT_RLE_RGBE\n\n-Y 1 +X 2\n", rSuccessful, "Hdr "},
    {"no format line", "#?RGBE\n\n-Y 1 +X 2\n", rSuccessful, "Hdr "},
    {"an empty first line ends the header", "#?\n\n-Y 1 +X 2\n", rUnsupportedFormat,
     "Hdr  ERR: reading before image size!"},
    {"gamma and exposure into the description", "#?RADIANCE\nGAMMA= 2.2 \nEXPOSURE=1.5\n\n-Y 1 +X 2\n", rSuccessful,
     "Hdr  Gamma: 2.2 Exposure: 1.5"},
    {"a gamma that is no number", "#?RADIANCE\nGamma=bright\n\n-Y 1 +X 2\n", rSuccessful, "Hdr  Gamma: bright"},
    {"other lines ignored", "#?RADIANCE\nSOFTWARE=x\nPRIMARIES=0 0 0 0 0 0 0 0\n\n-Y 1 +X 2\n", rSuccessful, "Hdr "},
    {"a line of 128 bytes ends without its line feed",
     "#?RADIANCE\n" + longLine + "GAMMA=2\n\n-Y 1 +X 2\n", rSuccessful, "Hdr  Gamma: 2"},
    {"blanks around the size", "#?RADIANCE\n\n-Y   1   +X   2  \n", rSuccessful, "Hdr "},
    {"wrong magic", "#!RADIANCE\n\n-Y 1 +X 2\n", rUnsupportedFormat, "Hdr  ERR: Wrong Magic Number!"},
    {"XYZE pixels", "#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 1 +X 2\n", rUnsupportedFormat, "Hdr  ERR: Wrong format!"},
    {"a format line with more after it", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe \n\n-Y 1 +X 2\n", rUnsupportedFormat,
     "Hdr  ERR: Wrong format!"},
    {"two empty lines", "#?RADIANCE\n\n\n-Y 1 +X 2\n", rUnsupportedFormat, "Hdr  ERR: reading before image size!"},
    {"no -Y", "#?RADIANCE\n\n+Y 1 +X 2\n", rUnsupportedFormat, "Hdr  ERR: reading image size!"},
    {"lower-case axes", "#?RADIANCE\n\n-y 1 +x 2\n", rUnsupportedFormat, "Hdr  ERR: reading image size!"},
    {"transposed", "#?RADIANCE\n\n+X 2 -Y 1\n", rUnsupportedFormat, "Hdr  ERR: reading image size!"},
    {"width no number", "#?RADIANCE\n\n-Y 1 +X two\n", rUnsupportedFormat, "Hdr  ERR: Unsupported image size!"},
    {"height 0", "#?RADIANCE\n\n-Y 0 +X 2\n", rUnsupportedFormat, "Hdr  ERR: Unsupported image size!"},
    {"negative width", "#?RADIANCE\n\n-Y 1 +X -2\n", rUnsupportedFormat, "Hdr  ERR: Unsupported image size!"},
    {"a width beyond 16 bits", "#?RADIANCE\n\n-Y 1 +X 70000\n", rUnsupportedFormat,
     "Hdr  ERR: Unsupported image size!"},
    {"more rows than the data holds", "#?RADIANCE\n\n-Y 2 +X 2\n", rWrongFileSize,
     "Hdr  ERR: Pixel data exceeds the file!"},
};

TEST(HdrHeader, AcceptsAndRefusesLineByLine) {
    // Two flat RGBE pixels, the 8 bytes each header case is written with.
    const std::vector<uint8_t> twoPixels = {128, 128, 128, 129, 64, 64, 64, 129};
    for (const HeaderCase& c : headerCases) {
        SCOPED_TRACE(c.what);
        HdrCalls calls(hdrFile(c.text, twoPixels));
        // Set to 1 so that the check below shows that load sets the byte order to 0, both when it
        // accepts and when it refuses.
        calls.reader.byteOrder = 1;
        EXPECT_EQ(calls.load(), c.code);
        EXPECT_EQ(utf8Text(calls.header.description), c.description);
        EXPECT_EQ(calls.reader.byteOrder, 0);
        // After a refused load, decode must repeat the same code and leave the pixel buffer as it
        // was.
        if (c.code != rSuccessful) {
            EXPECT_EQ(calls.decode(2, 1, false), c.code);
            EXPECT_TRUE(calls.pixelsUntouched());
            continue;
        }
        EXPECT_EQ(calls.header.width, 2);
        EXPECT_EQ(calls.header.height, 1);
        // The pixels are flat and follow the header at once. So the data offset and the reader's
        // position both equal the header text's length.
        EXPECT_EQ(calls.header.dataOffset, int32_t(c.text.size()));
        EXPECT_EQ(calls.reader.position, int64_t(c.text.size()));
        // Decodes 2 by 1 pixels with no alpha, matching the size line of every accepted case.
        EXPECT_EQ(calls.decode(2, 1, false), rSuccessful);
    }
}

TEST(HdrHeader, AHeaderCutShortEndsTheLoad) {
    // Cut copies of a real file: inside its header lines, after the empty line, inside
    // the size line, and an empty file.
    const std::vector<uint8_t> whole = hdrFixtures().bytes("oiio_rle.hdr");
    const std::string text(whole.begin(), whole.end());
    // Cuts at 0 and 1 byte are too short for the magic. Cuts at 2 and 5 fall inside the first
    // line. The cut at emptyLine drops the empty line's feeds, emptyLine + 2 ends just after the
    // empty line, and emptyLine + 5 ends inside the size line.
    const size_t emptyLine = text.find("\n\n");
    for (const size_t keep : {size_t(0), size_t(1), size_t(2), size_t(5), emptyLine, emptyLine + 2, emptyLine + 5}) {
        SCOPED_TRACE(keep);
        HdrCalls calls(std::vector<uint8_t>(whole.begin(), whole.begin() + ptrdiff_t(keep)));
        EXPECT_EQ(calls.load(), rUnsupportedFormat);
        // Under two bytes the magic cannot match. Every longer cut ends before a complete size
        // line.
        const char* expected = keep < 2 ? "Hdr  ERR: Wrong Magic Number!" : "Hdr  ERR: reading before image size!";
        EXPECT_EQ(utf8Text(calls.header.description), expected);
    }
    // Two committed files whose headers end before the size line must be refused with the same
    // text.
    for (const char* name : {"refuse_cut_header.hdr", "refuse_no_size_line.hdr"}) {
        HdrCalls calls(hdrFixtures().bytes(name));
        EXPECT_EQ(calls.load(), rUnsupportedFormat) << name;
        EXPECT_EQ(utf8Text(calls.header.description), "Hdr  ERR: reading before image size!") << name;
    }
}

TEST(HdrHeader, EveryCutOfAFileIsRefusedThroughTheHost) {
    // Each cut of the file, run through the host, must be refused.
    expectEveryCutRefused(KQ_HDR_PLUGIN, hdrFixtures().bytes("oiio_rle.hdr"));
    // The whole file decodes, and the host that unloaded Qt with the plug-in says so.
    const HostRun whole = runImageHost({KQ_HDR_PLUGIN, hdrFixtures().path("oiio_rle.hdr")});
    // The whole file must make the host exit with 0 and print "imgDecode8: 1".
    EXPECT_EQ(whole.exitCode, 0) << whole.output;
    EXPECT_NE(whole.output.find("imgDecode8: 1\n"), std::string::npos) << whole.output;
}

TEST(HdrHeader, RefusesTheXyzeFileOfOurWriter) {
    // A file from the writer with XYZE pixels is refused at its format line.
    HdrCalls calls(hdrFixtures().bytes("refuse_xyze.hdr"));
    EXPECT_EQ(calls.load(), rUnsupportedFormat);
    EXPECT_EQ(utf8Text(calls.header.description), "Hdr  ERR: Wrong format!");
}

TEST(HdrHeader, HeaderRecordsSmallerThan528BytesAreRefusedUntouched) {
    HdrCalls calls(hdrFixtures().bytes("oiio_rle.hdr"));
    // A header record one byte under 528 must give rKQDataVersionConflict. The true in the pair
    // means the header was left untouched.
    EXPECT_EQ(loadWithRecordSize(calls, 527), std::make_pair(int(rKQDataVersionConflict), true));
}

}  // namespace
