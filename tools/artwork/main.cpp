// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

// Draws the programs' own artwork: the window icons, Norplay's splash picture, the logo at the
// foot of Norremote's drawn remote, and the icons the desktop shows for the installed programs.
// Usage: artwork <output folder> [<remote-control image folder>]
//        artwork --desktop-icons <folder>   (writes <folder>/hicolor/<size>/apps/<id>.png|svg)
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgGenerator>
#include <cstdio>
#include <functional>

namespace {

// Shared by both marks and the splash's bands.
const QColor kAccent(0xef, 0x6d, 0x5e);

// A rounded square with a stylised "N" made of two bars and a diagonal ribbon.
void drawMark(QPainter &p, const QRectF &box)
{
    // Every length is a fraction of the width, so callers pass square boxes and the mark scales to
    // any size.
    const qreal s = box.width();
    QPainterPath square;
    // Corner radius is 22 % of the width; in a 256 px icon the box is 235.52 px wide, so the
    // radius is about 51.8 px.
    square.addRoundedRect(box, s * 0.22, s * 0.22);
    QLinearGradient bg(box.topLeft(), box.bottomRight());
    bg.setColorAt(0.0, QColor(0x2a, 0x2f, 0x38));
    bg.setColorAt(1.0, QColor(0x15, 0x18, 0x1d));
    p.fillPath(square, bg);

    // A 24 % margin on each side leaves the middle 52 % for the letter, whose bars are each 13 %
    // wide.
    const qreal m = s * 0.24;
    const qreal bar = s * 0.13;
    const QRectF inner = box.adjusted(m, m, -m, -m);
    QPainterPath n;
    // Radius of half a bar gives each bar round ends.
    n.addRoundedRect(QRectF(inner.left(), inner.top(), bar, inner.height()), bar / 2, bar / 2);
    n.addRoundedRect(QRectF(inner.right() - bar, inner.top(), bar, inner.height()), bar / 2,
                     bar / 2);
    // A parallelogram from the top-left corner of the inner area to its bottom-right, 1.25 bars
    // wide along each edge.
    QPainterPath diagonal;
    diagonal.moveTo(inner.left(), inner.top());
    diagonal.lineTo(inner.left() + bar * 1.25, inner.top());
    diagonal.lineTo(inner.right(), inner.bottom());
    diagonal.lineTo(inner.right() - bar * 1.25, inner.bottom());
    diagonal.closeSubpath();
    // The bars are painted first, so the accent ribbon lies on top where it crosses them.
    p.fillPath(n, Qt::white);
    p.fillPath(diagonal, kAccent);
}

// Norremote's mark: the same ground with a remote control standing on it, its round pad in the
// accent colour above three rows of keys.
void drawRemoteMark(QPainter &p, const QRectF &box)
{
    // Same rounded ground and gradient as drawMark.
    const qreal s = box.width();
    QPainterPath square;
    square.addRoundedRect(box, s * 0.22, s * 0.22);
    QLinearGradient bg(box.topLeft(), box.bottomRight());
    bg.setColorAt(0.0, QColor(0x2a, 0x2f, 0x38));
    bg.setColorAt(1.0, QColor(0x15, 0x18, 0x1d));
    p.fillPath(square, bg);

    // The body is 38 % wide and 76 % tall, centred both ways: 0.31 + 0.19 = 0.5 and 0.12 + 0.38 =
    // 0.5.
    const QRectF body(box.left() + s * 0.31, box.top() + s * 0.12, s * 0.38, s * 0.76);
    QPainterPath remote;
    remote.addRoundedRect(body, s * 0.1, s * 0.1);
    p.fillPath(remote, Qt::white);

    const QPointF padCentre(body.center().x(), body.top() + s * 0.2);
    QPainterPath pad;
    pad.addEllipse(padCentre, s * 0.12, s * 0.12);
    p.fillPath(pad, kAccent);
    // A white circle on the accent pad turns it into a ring.
    QPainterPath hole;
    hole.addEllipse(padCentre, s * 0.045, s * 0.045);
    p.fillPath(hole, Qt::white);

    const qreal key = s * 0.07;
    QPainterPath keys;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 2; ++col) {
            // Two columns at ±0.075 s from the centre, rows at 0.42, 0.52 and 0.62 s below the
            // body's top. The lowest keys end at 0.655 s, inside the 0.76 s body.
            const QPointF c(body.center().x() + (col == 0 ? -1 : 1) * s * 0.075,
                            body.top() + s * (0.42 + 0.1 * row));
            keys.addRoundedRect(QRectF(c.x() - key / 2, c.y() - key / 2, key, key), key * 0.3,
                                key * 0.3);
        }
    }
    // All six keys are filled in one call from a single path.
    p.fillPath(keys, QColor(0x3a, 0x40, 0x4a));
}

using MarkPainter = std::function<void(QPainter &, const QRectF &)>;

// Transparent square image with the mark inset by 4 % on each side. At 256 px that is a 235.52 px
// box at 10.24 px.
QImage icon(int size, const MarkPainter &mark = drawMark)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are not initialised, so the transparent fill is needed.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    mark(p, QRectF(size * 0.04, size * 0.04, size * 0.92, size * 0.92));
    return img;
}

// Draws the same geometry on a fixed 256 × 256 SVG canvas. It returns false if painting cannot
// begin on the file; otherwise it returns the result of end().
bool scalableIcon(const QString &path, const QString &title, const MarkPainter &mark)
{
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(256, 256));
    svg.setViewBox(QRect(0, 0, 256, 256));
    svg.setTitle(title);
    QPainter p;
    if (!p.begin(&svg))
        return false;
    p.setRenderHint(QPainter::Antialiasing);
    mark(p, QRectF(256 * 0.04, 256 * 0.04, 256 * 0.92, 256 * 0.92));
    return p.end();
}

// The installed programs' icons in the freedesktop icon theme's layout: PNGs in the usual sizes
// and a scalable SVG, named after the programs' desktop entries.
bool desktopIcons(const QString &folder)
{
    // One entry per installed program: the desktop-entry id used as the file name, the SVG title,
    // and its mark.
    const struct
    {
        const char *id;
        const char *title;
        MarkPainter mark;
    } programs[] = {{"org.norvale.Norplay", "Norplay", drawMark},
                    {"org.norvale.Norremote", "Norremote", drawRemoteMark}};
    const QDir root(folder + QStringLiteral("/hicolor"));
    for (const auto &program : programs) {
        const QString id = QString::fromLatin1(program.id);
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
            // "%1x%1" with 48 gives "48x48/apps", the icon theme's folder naming.
            const QString dir = QStringLiteral("%1x%1/apps").arg(size);
            // The first failed folder or save returns false at once, leaving files already written
            // in place.
            if (!root.mkpath(dir) ||
                !icon(size, program.mark)
                     .save(root.filePath(dir + QLatin1Char('/') + id + QStringLiteral(".png"))))
                return false;
        }
        if (!root.mkpath(QStringLiteral("scalable/apps")) ||
            !scalableIcon(
                root.filePath(QStringLiteral("scalable/apps/") + id + QStringLiteral(".svg")),
                QString::fromLatin1(program.title), program.mark))
            return false;
    }
    return true;
}

// RGB32 has no alpha channel, and the gradient covers the whole rectangle, so no fill is needed
// first.
QImage splash(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The glow is centred slightly above the middle, with a radius of 60 % of the width.
    QRadialGradient glow(QPointF(w * 0.5, h * 0.45), w * 0.6);
    glow.setColorAt(0.0, QColor(0x26, 0x2b, 0x33));
    glow.setColorAt(1.0, QColor(0x0b, 0x0c, 0x0f));
    p.fillRect(img.rect(), glow);

    // A few soft horizontal bands, like a signal spreading out.
    for (int i = 0; i < 6; ++i) {
        // Alpha rises from 0.05 to 0.15 over the six bands. At 2160 px height they lie at y = 1512
        // to 1890.
        QColor c = kAccent;
        c.setAlphaF(0.05 + 0.02 * i);
        const qreal y = h * (0.70 + 0.035 * i);
        QPainterPath wave;
        wave.moveTo(0, y);
        // The control points sit above and then below the baseline, so each band is a gentle
        // S-curve from edge to edge.
        wave.cubicTo(w * 0.3, y - h * 0.05, w * 0.7, y + h * 0.05, w, y);
        p.setPen(QPen(c, h * 0.004));
        p.drawPath(wave);
    }

    // At 2160 px the mark is 561.6 px, spanning 22 % to 48 % of the height, just above the title
    // band.
    const qreal markSize = h * 0.26;
    drawMark(p, QRectF((w - markSize) / 2, h * 0.22, markSize, markSize));

    QFont title(QStringLiteral("DejaVu Sans"));
    // int() truncates: 2160 × 0.085 = 183.6 gives 183 px.
    title.setPixelSize(int(h * 0.085));
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    // The title band runs from 52 % to 64 % of the height, and the subtitle follows at 63.5 %.
    p.drawText(QRectF(0, h * 0.52, w, h * 0.12), Qt::AlignCenter, QStringLiteral("Norvale"));

    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(int(h * 0.03));
    sub.setLetterSpacing(QFont::PercentageSpacing, 140);
    p.setFont(sub);
    p.setPen(QColor(0xc8, 0xcc, 0xd2));
    p.drawText(QRectF(0, h * 0.635, w, h * 0.05), Qt::AlignCenter,
               QStringLiteral("RECORDINGS  ·  LIVE TV  ·  ANYWHERE AT HOME"));
    return img;
}

// The mark beside the name, on a transparent ground, 4:1: the foot of the drawn remote.
QImage logo(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // An 80 % mark with a 10 % margin. For 800 × 200 that is 160 px at (20, 20), and the name
    // starts at 1.1 h = 220 px.
    const qreal mark = h * 0.8;
    drawMark(p, QRectF(h * 0.1, h * 0.1, mark, mark));

    QFont name(QStringLiteral("DejaVu Sans"));
    // 46 % of the height: 92 px for a 200 px logo.
    name.setPixelSize(int(h * 0.46));
    name.setBold(true);
    name.setLetterSpacing(QFont::PercentageSpacing, 118);
    p.setFont(name);
    p.setPen(QColor(0xd8, 0xdb, 0xe0));
    p.drawText(QRectF(h * 1.1, 0, w - h * 1.1, h), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("NORVALE"));
    return img;
}

} // namespace

int main(int argc, char **argv)
{
    // Needed before QPainter can draw text with QFont.
    QGuiApplication app(argc, argv);
    // The desktop-icon mode is recognised only with exactly one folder after the flag.
    if (argc == 3 && QByteArray(argv[1]) == "--desktop-icons")
        return desktopIcons(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    if (argc < 2) {
        std::fprintf(stderr, "usage: artwork <output folder> [<remote-control image folder>]\n"
                             "       artwork --desktop-icons <folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // && stops at the first failure, so the splash is not drawn if the icon cannot be saved. The
    // output folder is not created here and must already exist.
    bool ok = icon(256).save(out + QStringLiteral("/app_icon.png")) &&
              splash(3840, 2160).save(out + QStringLiteral("/Norvale_Splash.png"));
    // The optional second folder gets Norremote's icon and the 800 × 200 logo, which is the 4:1
    // shape its comment describes.
    if (ok && argc > 2) {
        const QString remote = QString::fromLocal8Bit(argv[2]);
        ok = icon(256, drawRemoteMark).save(remote + QStringLiteral("/app_icon.png")) &&
             logo(800, 200).save(remote + QStringLiteral("/norvale_logo.png"));
    }
    return ok ? 0 : 1;
}
