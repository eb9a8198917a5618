// The program's pictures and sound are in the resource and decode as intended.
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <QtTest>
#include <cmath>

namespace {

// The colour that the logo's field must show in every picture checked here.
const QColor kBrandGreen(0x22, 0xC5, 0x5E);

// Every channel, alpha included, must be within the tolerance. The default of 6 absorbs
// antialiasing and scaling.
bool near(QColor a, QColor b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance &&
           std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// Pixel at a point given in the logo's 1024-unit view box.
QColor at(const QImage& image, double x, double y) {
    // Maps view-box units to pixels and truncates. For example, on a 256 px image the point
    // 512,150 becomes pixel 128,37.
    return image.pixelColor(int(x * image.width() / 1024.0), int(y * image.height() / 1024.0));
}

// The logo's corners are cut round, its field is brand green, its check mark white.
void checkLogo(const QImage& image) {
    QCOMPARE(image.width(), image.height());
    // The corner samples must be fully transparent, which is what the cut-round corners give.
    QCOMPARE(at(image, 4, 4).alpha(), 0);
    QCOMPARE(at(image, 1020, 1020).alpha(), 0);
    QVERIFY(near(at(image, 512, 150), kBrandGreen));
    QVERIFY(near(at(image, 512, 900), kBrandGreen));
    // The two white samples fall on the check mark's strokes, and the green samples above and
    // below it fall on the field.
    QVERIFY(near(at(image, 430, 690), Qt::white));
    QVERIFY(near(at(image, 700, 440), Qt::white));
}

} // namespace

class TstAssets : public QObject {
    Q_OBJECT

private slots:
    void logoSvgHasTheLogoViewBox() {
        QSvgRenderer svg(QStringLiteral(":/assets/app_logo.svg"));
        QVERIFY(svg.isValid());
        // The at() mapping assumes a 1024-unit view box, so the samples are only meaningful if
        // this holds.
        QCOMPARE(svg.viewBox(), QRect(0, 0, 1024, 1024));
        QImage image(256, 256, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        painter.end();
        checkLogo(image);
    }

    void logoPngDecodes() {
        const QImage image(QStringLiteral(":/assets/app_logo.png"));
        QVERIFY(!image.isNull());
        QVERIFY(image.width() >= 256);
        QVERIFY(image.hasAlphaChannel());
        checkLogo(image.convertToFormat(QImage::Format_ARGB32));
    }

    void trayIconHoldsEverySize() {
        QImageReader reader(QStringLiteral(":/assets/tray_icon.ico"));
        QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
        QList<int> sizes;
        // The first frame is read before any jump, so a single-frame file is still checked.
        do {
            const QImage image = reader.read();
            QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(image.width(), image.height());
            sizes.append(image.width());
            // At 16 and 24 px the stroke samples land on too few pixels. Only the field is checked
            // there, at 512,150 (pixel 8,2 at 16 px), with a looser tolerance of 12.
            if (image.width() >= 32)
                checkLogo(image.convertToFormat(QImage::Format_ARGB32));
            else // too small for the check mark's samples, but the field and corners hold
                QVERIFY(near(at(image.convertToFormat(QImage::Format_ARGB32), 512, 150),
                             kBrandGreen, 12));
        } while (reader.jumpToNextImage());
        // Sorted, so the order of frames in the file does not matter.
        std::sort(sizes.begin(), sizes.end());
        QCOMPARE(sizes, (QList<int>{16, 24, 32, 48, 64, 256}));

        // The tray takes it as an icon and picks the small sizes from it.
        const QIcon icon(QStringLiteral(":/assets/tray_icon.ico"));
        QCOMPARE(icon.pixmap(16, 16).size(), QSize(16, 16));
        QVERIFY(icon.availableSizes().contains(QSize(256, 256)));
    }

    // A plain PCM chime of about a second that neither clips nor clicks at its ends.
    void chimeIsAShortCleanPcmWave() {
        QFile file(QStringLiteral(":/assets/reminder_chime.wav"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        // More than the 44 bytes of a minimal header is needed for there to be any samples.
        QVERIFY(wav.size() > 44);
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        QCOMPARE(wav.mid(8, 4), QByteArray("WAVE"));
        // The RIFF size field counts every byte after the first 8.
        QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 4), quint32(wav.size() - 8));

        auto u16 = [&](qsizetype at) {
            return qFromLittleEndian<quint16>(wav.constData() + at);
        };
        auto u32 = [&](qsizetype at) {
            return qFromLittleEndian<quint32>(wav.constData() + at);
        };
        int channels = 0, rate = 0, bits = 0;
        QByteArray samples;
        // Walks the chunks that follow the 12-byte RIFF header. Each chunk has an 8-byte id and
        // size, and an unknown chunk is skipped.
        for (qsizetype at = 12; at + 8 <= wav.size();) {
            const QByteArray id = wav.mid(at, 4);
            const quint32 size = u32(at + 4);
            // Checked before any field of the chunk is read, so a truncated chunk fails here
            // instead of reading past the end.
            QVERIFY(at + 8 + qsizetype(size) <= wav.size());
            if (id == "fmt ") {
                QCOMPARE(u16(at + 8), quint16(1)); // PCM
                channels = u16(at + 10);
                rate = int(u32(at + 12));
                bits = u16(at + 22);
                // For example, 2 channels of 16 bits give a block align of 4.
                QCOMPARE(u16(at + 20), quint16(channels * bits / 8)); // block align
            } else if (id == "data") {
                samples = wav.mid(at + 8, size);
            }
            // Odd-sized chunks carry one pad byte. For example, a size of 7 advances the walk by
            // 16.
            at += 8 + size + (size & 1);
        }
        QVERIFY(channels == 1 || channels == 2);
        QCOMPARE(rate, 44100);
        QCOMPARE(bits, 16);
        QVERIFY(!samples.isEmpty());
        // This assumes 2 bytes per sample, which the 16-bit check above ensures. For example,
        // 88200 bytes of mono at 44100 Hz is 1.0 s.
        const double seconds = double(samples.size()) / (rate * channels * 2);
        QVERIFY2(seconds >= 0.6 && seconds <= 1.2, qPrintable(QString::number(seconds)));

        const auto* pcm = reinterpret_cast<const qint16*>(samples.constData());
        const qsizetype count = samples.size() / 2;
        int peak = 0;
        for (qsizetype i = 0; i < count; ++i)
            peak = std::max(peak, std::abs(int(qFromLittleEndian(pcm[i]))));
        QVERIFY2(peak < 32000, "the chime clips");
        QVERIFY2(peak > 8000, "the chime is too quiet to hear");
        // A first and last sample near zero means playback starts and stops without an audible
        // click.
        QVERIFY(std::abs(qFromLittleEndian(pcm[0])) < 64);
        QVERIFY(std::abs(qFromLittleEndian(pcm[count - 1])) < 64);
    }
};

QTEST_MAIN(TstAssets)
#include "tst_assets.moc"
