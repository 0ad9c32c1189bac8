// Build-time generator of the artwork files that are not SVG: icon.ico rendered from our SVG
// application icon, and done.wav, a short two-note chime synthesised here.
//   artworkgen ico <in.svg> <out.ico>
//   artworkgen wav <out.wav>
//   artworkgen png <in.svg> <size> <out.png>   (the desktop's icon theme sizes)
//   artworkgen sheet <out.png> <a.svg>...   (a contact sheet for looking at the artwork)
#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <cstdio>

namespace {

// Scales the drawing to fill a square of the given size. It is painted in premultiplied form,
// which QPainter handles best, and returned with plain alpha.
QImage Render(QSvgRenderer &svg, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// An ICO file whose entries are PNG images (valid since Windows Vista and read by Qt).
bool WriteIco(const QString &svgPath, const QString &outPath)
{
    QSvgRenderer svg(svgPath);
    if (!svg.isValid())
        return false;
    // The directory loop below pairs sizes[i] with pngs[i], so both must keep the same order.
    const int sizes[] = {16, 24, 32, 48, 64, 128, 256};
    QList<QByteArray> pngs;
    for (int s : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        Render(svg, s).save(&buffer, "PNG");
        pngs.append(png);
    }
    QByteArray out;
    QDataStream ds(&out, QIODevice::WriteOnly);
    ds.setByteOrder(QDataStream::LittleEndian);
    // The icon file header: a reserved zero, type 1 for icons and the number of images.
    ds << quint16(0) << quint16(1) << quint16(pngs.size());
    // Image data starts after the 6-byte header and one 16-byte entry per image: with seven sizes,
    // at 6 + 112 = 118.
    quint32 offset = 6 + 16 * pngs.size();
    for (int i = 0; i < pngs.size(); ++i) {
        const int s = sizes[i];
        // Width and height have one byte each, so 256 does not fit and is written as 0, as the
        // format defines. One plane and 32 bits per pixel follow.
        ds << quint8(s >= 256 ? 0 : s) << quint8(s >= 256 ? 0 : s) << quint8(0) << quint8(0)
           << quint16(1) << quint16(32) << quint32(pngs[i].size()) << offset;
        offset += pngs[i].size();
    }
    for (const QByteArray &png : pngs)
        out.append(png);
    QFile f(outPath);
    // A partial write counts as failure, not only a file that cannot be opened.
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

// Two soft bell tones a fifth apart (E6 then B6), each with a quick attack and a gentle decay.
bool WriteWav(const QString &outPath)
{
    const int rate = 22050;
    const double seconds = 0.9;
    // 22050 * 0.9 gives 19845 mono samples, or 39690 bytes at two bytes each.
    const int n = int(rate * seconds);
    QByteArray pcm(n * 2, 0);
    auto *samples = reinterpret_cast<qint16 *>(pcm.data());
    const struct { double start, freq; } notes[] = {{0.0, 1318.5}, {0.14, 1975.5}};
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        double v = 0;
        for (const auto &note : notes) {
            const double u = t - note.start;
            // The second note stays silent until 0.14 s and then sounds over the tail of the
            // first.
            if (u < 0)
                continue;
            // A linear rise over 4 ms, about 88 samples, avoids a click at the start; the
            // exponential brings the note down to about 6 percent after half a second.
            const double env = std::min(1.0, u / 0.004) * std::exp(-u * 5.5);
            v += env * (std::sin(2 * M_PI * note.freq * u) + 0.35 * std::sin(2 * M_PI * 2 * note.freq * u)
                        + 0.12 * std::sin(2 * M_PI * 3.01 * note.freq * u));
        }
        // Runs from 1 to 0 over the last 50 ms, so the sound does not break off: at 0.875 s the
        // factor is 0.5.
        const double fadeOut = std::min(1.0, (seconds - t) / 0.05);
        // One note peaks at no more than 1.47 * 0.28, about 0.41, so two together stay below 1.
        // The clamp keeps louder settings from overflowing 16 bits.
        samples[i] = qint16(std::clamp(v * 0.28 * fadeOut, -1.0, 1.0) * 32767);
    }
    QByteArray out;
    QDataStream ds(&out, QIODevice::WriteOnly);
    ds.setByteOrder(QDataStream::LittleEndian);
    ds.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 36 remaining header bytes plus the samples.
    ds << quint32(36 + pcm.size());
    ds.writeRawData("WAVEfmt ", 8);
    // A 16-byte format block: PCM, one channel, sample rate, bytes per second, 2 bytes per frame
    // and 16 bits per sample.
    ds << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    ds.writeRawData("data", 4);
    ds << quint32(pcm.size());
    out.append(pcm);
    QFile f(outPath);
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

bool WriteSheet(const QString &outPath, const QStringList &svgs)
{
    const int cell = 80, cols = 9;
    // Rounds up, so ten drawings in nine columns take two rows.
    const int rows = (int(svgs.size()) + cols - 1) / cols;
    QImage sheet(cols * cell, rows * cell * 2, QImage::Format_ARGB32);
    sheet.fill(QColor(0xf4, 0xf6, 0xfa));
    QPainter p(&sheet);
    for (int i = 0; i < svgs.size(); ++i) {
        QSvgRenderer svg(svgs[i]);
        // Each cell is 80 wide and 160 high, with the 32-pixel picture above the 64-pixel one.
        // Drawing 10 lands in column 1, row 1, at (88, 168).
        const QPoint at((i % cols) * cell + 8, (i / cols) * cell * 2 + 8);
        p.drawImage(at, Render(svg, 32));
        p.drawImage(at + QPoint(0, 40), Render(svg, 64));
    }
    return sheet.save(outPath);
}

} // namespace

int main(int argc, char *argv[])
{
    // Must be set before the application object is created, which picks its platform then; it lets
    // the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = false;
    if (args.size() == 4 && args[1] == QLatin1String("ico"))
        ok = WriteIco(args[2], args[3]);
    else if (args.size() == 5 && args[1] == QLatin1String("png")) {
        QSvgRenderer svg(args[2]);
        // Text that is not a number gives 0, which the size check below rejects.
        const int size = args[3].toInt();
        ok = svg.isValid() && size > 0 && Render(svg, size).save(args[4], "PNG");
    } else if (args.size() == 3 && args[1] == QLatin1String("wav"))
        ok = WriteWav(args[2]);
    else if (args.size() >= 4 && args[1] == QLatin1String("sheet"))
        ok = WriteSheet(args[2], args.mid(3));
    else
        std::fprintf(stderr, "usage: artworkgen ico IN.svg OUT.ico | png IN.svg SIZE OUT.png | wav OUT.wav | sheet OUT.png A.svg...\n");
    if (!ok)
        std::fprintf(stderr, "artworkgen: failed\n");
    return ok ? 0 : 1;
}
