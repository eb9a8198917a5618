// Renders assets/app_logo.svg into assets/app_logo.png and the multi-size
// assets/tray_icon.ico. Usage: render_icons <assets folder>
#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPngSize = 512;
// Entry i of the ico directory takes its size from index i here, so this order must match the
// order of the rendered images, and each size must stay at most 256.
const std::vector<int> kIcoSizes = {16, 24, 32, 48, 64, 256};

QImage render(QSvgRenderer& svg, int size) {
    // The SVG is painted onto a transparent premultiplied image so that pixels the drawing does
    // not cover keep alpha 0.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    // Converting to straight ARGB32 means the colour bytes that dibEntry reads with qRed, qGreen
    // and qBlue are not pre-scaled by alpha.
    return image.convertToFormat(QImage::Format_ARGB32);
}

// One icon entry as a 32-bit DIB: the header, the colour rows bottom-up in BGRA, then an
// all-clear AND mask (the alpha channel carries the transparency). Qt's own ico writer only
// stores one image per file, hence the hand-made container.
QByteArray dibEntry(const QImage& image) {
    const int size = image.width();
    // Each mask row holds 1 bit per pixel, padded to a multiple of 4 bytes: 24 px gives 4 bytes
    // and 48 px gives 8.
    const int maskStride = ((size + 31) / 32) * 4;
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    // The height is doubled because it covers both the colour rows and the mask. The image size
    // for 16 px is 16*16*4 + 4*16 = 1088.
    stream << quint32(40) << qint32(size) << qint32(size * 2) << quint16(1) << quint16(32)
           << quint32(0) << quint32(size * size * 4 + maskStride * size) << qint32(0) << qint32(0)
           << quint32(0) << quint32(0);
    // Rows are written from the bottom up, so the last scan line comes first.
    for (int y = size - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < size; ++x)
            stream << quint8(qBlue(row[x])) << quint8(qGreen(row[x])) << quint8(qRed(row[x]))
                   << quint8(qAlpha(row[x]));
    }
    out.append(QByteArray(maskStride * size, '\0'));
    return out;
}

QByteArray icoFile(QSvgRenderer& svg) {
    std::vector<QByteArray> entries;
    for (int size : kIcoSizes)
        entries.push_back(dibEntry(render(svg, size)));

    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    // The header holds a reserved 0, a type of 1 for an icon, and the image count.
    stream << quint16(0) << quint16(1) << quint16(entries.size());
    // The first image starts after the 6-byte header and one 16-byte directory entry per image:
    // with six sizes, 6 + 96 = 102.
    quint32 offset = 6 + 16 * entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int size = kIcoSizes[i];
        // A width or height of 256 is written as 0.
        stream << quint8(size % 256) << quint8(size % 256) << quint8(0) << quint8(0) << quint16(1)
               << quint16(32) << quint32(entries[i].size()) << offset;
        offset += entries[i].size();
    }
    for (const QByteArray& entry : entries)
        out.append(entry);
    return out;
}

bool writeFile(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    // QSaveFile only replaces the target on commit, so a failed open, a short write or a failed
    // commit leaves any existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The application object is created before any SVG is loaded or painted.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_icons <assets folder>\n");
        // A usage error exits with 2, and read or write failures exit with 1.
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QSvgRenderer svg(dir + "/app_logo.svg");
    if (!svg.isValid()) {
        std::fprintf(stderr, "cannot read %s/app_logo.svg\n", qPrintable(dir));
        return 1;
    }

    // The PNG is encoded into memory first, so writeFile can store it in one atomic step. The ico
    // is only built and written once the PNG has been saved.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(render(svg, kPngSize))) {
            std::fprintf(stderr, "png: %s\n", qPrintable(writer.errorString()));
            return 1;
        }
    }
    if (!writeFile(dir + "/app_logo.png", png) || !writeFile(dir + "/tray_icon.ico", icoFile(svg)))
        return 1;
    std::printf("wrote app_logo.png (%d px) and tray_icon.ico (%zu sizes)\n", kPngSize,
                kIcoSizes.size());
    return 0;
}
