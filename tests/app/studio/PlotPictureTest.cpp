/*
 * Checks that encoded pictures are measured before they are decoded, and that a notebook cell
 * holds on to just the scaled result. Small images go through Qt's encoder, while the very large
 * PNGs are assembled chunk by chunk, so building them needs no QImage of that size. One test runs
 * a table of byte strings through PlotPicture::size and PlotPicture::decode. The other stores an
 * oversized and an ordinary plot in a model cell, paints the cell's view and then compares what
 * the view kept with what the model still stores.
 */
#include "app/model/AppModel.h"
#include "app/studio/notebook/NotebookCellView.h"
#include "app/studio/notebook/PlotPicture.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace kx57 {
namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

QByteArray solid(int width, int height, QImage::Format format, const char* file = "PNG")
{
    QImage image(width, height, format);
    image.fill(Qt::white);
    return encoded(image, file);
}

std::uint32_t crc32(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        // The cast keeps a byte of 0x80 or more from being sign-extended where char is signed,
        // which would flip the upper 24 bits and spoil the checksum.
        crc ^= std::uint8_t(c);
        // `0u - (crc & 1u)` is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray big32(std::uint32_t value)
{
    std::array<char, 4> out;
    qToBigEndian(value, out.data());
    return QByteArray(out.data(), 4);
}

// The length counts the data alone, while the CRC covers type and data: an empty IEND has length 0
// and a CRC over its four letters.
QByteArray chunk(const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type) + data;
    return big32(std::uint32_t(data.size())) + body + big32(crc32(body));
}

// A PNG of one colour, made without the toolkit holding the decoded image:
// `channels` 1 is grey, 3 is RGB. Without `data` the header stands alone.
QByteArray craftedPng(std::uint32_t width, std::uint32_t height, int channels, bool data = true)
{
    QByteArray header = big32(width) + big32(height);
    header += char(8);
    header += char(channels == 1 ? 0 : 2);
    header += QByteArray(3, '\0');
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header);
    if (data) {
        // A PNG row starts with a filter byte, 0 for unfiltered. A grey row 4096 wide is thus 4097
        // bytes, and 4096 of them make 16,781,312 bytes before compression.
        QByteArray row(1 + qsizetype(width) * channels, char(0xFF));
        row[0] = 0;
        QByteArray raw;
        raw.reserve(row.size() * height);
        for (std::uint32_t y = 0; y < height; ++y)
            raw += row;
        png += chunk("IDAT", qCompress(raw, 9).mid(4)); // without Qt's length prefix: a zlib stream
    }
    return png + chunk("IEND", {});
}

// An icon whose directory says 16 x 16 around a PNG of another size: the
// header the reader reports understates the image.
QByteArray lyingIcon(const QByteArray& png)
{
    QByteArray ico;
    auto little16 = [&](std::uint16_t v) { ico += char(v & 0xFF); ico += char(v >> 8); };
    auto little32 = [&](std::uint32_t v) { little16(v & 0xFFFF); little16(v >> 16); };
    little16(0); little16(1); little16(1);
    ico += char(16); ico += char(16); ico += char(0); ico += char(0);
    // The picture starts at offset 22, right after the 6-byte icon header and its single 16-byte
    // directory entry.
    little16(1); little16(32); little32(std::uint32_t(png.size())); little32(22);
    return ico + png;
}

// A 2 x 3 GIF, written out by hand (the toolkit reads GIF but does not write it).
QByteArray smallGif()
{
    const unsigned char bytes[] = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 3, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                                   ',', 0, 0, 0, 0, 2, 0, 3, 0, 0, 2, 2, 0x44, 0x01, 0, ';'};
    // The length is passed explicitly because the data contains zero bytes, which would end a C
    // string early.
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

TEST(PlotPicture, DecodesWithinTheBoundAndOnlyAtTheShownSize)
{
    const QByteArray png = solid(400, 200, QImage::Format_RGB32);
    struct Case {
        std::string name;
        QByteArray bytes;
        QSize header;   // invalid: draws nothing
        int width;      // asked for
        QSize decoded;  // empty: null picture
    };
    // 4096 x 4096 is 16,777,216 pixels and passes; one more row is refused by size and decode
    // alike. The truncated PNG keeps its header, so size still answers and decode alone fails. The
    // icons report a harmless 16 x 16, so decode has to refuse them on its own: 4200 x 4200 is
    // 17,640,000 pixels.
    const Case cases[] = {
        {"png at its size", png, {400, 200}, 400, {400, 200}},
        {"png scaled to the card", png, {400, 200}, 100, {100, 50}},
        {"never scaled up", png, {400, 200}, 1000, {400, 200}},
        {"jpeg", solid(64, 32, QImage::Format_RGB32, "JPG"), {64, 32}, 32, {32, 16}},
        {"gif", smallGif(), {2, 3}, 50, {2, 3}},
        {"exactly the bound", craftedPng(4096, 4096, 1), {4096, 4096}, 256, {256, 256}},
        {"one row past the bound", craftedPng(4096, 4097, 1), {}, 256, {}},
        {"5600 x 5600", craftedPng(5600, 5600, 1), {}, 800, {}},
        {"a header with no image after it", craftedPng(300, 300, 3, false), {}, 300, {}},
        {"truncated", png.left(png.size() / 2), {400, 200}, 400, {}},
        {"no image", QByteArray("not a picture"), {}, 400, {}},
        {"nothing", QByteArray(), {}, 400, {}},
        // The header says 16 x 16; the decoder would allocate 70 MB.
        {"a lying header, RGB", lyingIcon(craftedPng(4200, 4200, 3)), {16, 16}, 800, {}},
        {"a lying header, grey", lyingIcon(craftedPng(5000, 5000, 1)), {16, 16}, 800, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlotPicture::size(c.bytes), c.header) << c.name;
        const QImage picture = PlotPicture::decode(c.bytes, c.width);
        if (c.decoded.isEmpty())
            EXPECT_TRUE(picture.isNull()) << c.name;
        else
            EXPECT_EQ(picture.size(), c.decoded) << c.name;
    }
}

TEST(PlotPicture, ACellKeepsOnlyTheShownPictureAndItsStoredBytes)
{
    AppModel model(false);
    const Bytes huge = [] {
        const QByteArray png = craftedPng(5600, 5600, 3);
        return Bytes(png.begin(), png.end());
    }();
    const QByteArray wideImage = solid(2000, 1000, QImage::Format_RGB32);
    const Bytes wide(wideImage.begin(), wideImage.end());
    std::vector<NotebookCell> cells = model.cells();
    // `cells` is a copy, so the model sees the plots once setCells runs. The oversized plot stands
    // first to show that refusing it does not stop the one after it.
    cells[0].plots = {huge, wide};
    model.setCells(cells);

    NotebookCellView view(model, cells[0].id, 1);
    view.resize(624, view.heightForWidth(624));
    view.show();
    // grab paints the widget at once, without waiting for the event loop, so the checks below look
    // at a view that has been drawn.
    view.grab();
    EXPECT_EQ(view.plotCount(), 1) << "the plot past the bound draws nothing";
    const std::vector<QSize> kept = view.keptPictureSizes();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_LE(kept[0].width(), 600);
    EXPECT_GT(kept[0].width(), 0);
    EXPECT_EQ(model.cellPlots().at(cells[0].id), (std::vector<Bytes>{huge, wide})) << "stored bytes stay";
    EXPECT_EQ(model.cells()[0].plots, (std::vector<Bytes>{huge, wide}));
}

} // namespace
} // namespace kx57
