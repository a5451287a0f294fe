// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "videopicture.h"

#include <QVector4D>

#include <algorithm>
#include <initializer_list>

namespace {

// A layout is refused when either side is at most 0 or above this.
constexpr int kMaxSide = 16384;

// Rounds up to a multiple of 32, e.g. 720 gives 736 and 1920 stays 1920.
int alignedPitch(int bytes)
{
    return (bytes + 31) & ~31;
}

struct ChromaInfo
{
    const char *chroma;
    QVideoFrameFormat::PixelFormat pixelFormat;
    bool fullRange;
    bool halfHeight; // chroma planes have half the lines (4:2:0)
};

// The first entry is the fallback for any chroma not listed; the J variants are the full-range
// forms.
constexpr ChromaInfo kChromas[] = {
    {"I420", QVideoFrameFormat::Format_YUV420P, false, true},
    {"J420", QVideoFrameFormat::Format_YUV420P, true, true},
    {"YV12", QVideoFrameFormat::Format_YV12, false, true},
    {"I422", QVideoFrameFormat::Format_YUV422P, false, false},
    {"J422", QVideoFrameFormat::Format_YUV422P, true, false},
    {"NV12", QVideoFrameFormat::Format_NV12, false, true},
};

// libvlc's opaque surfaces of hardware decoders (VA-API, VDPAU, DXVA2, D3D11, Android, MMAL,
// VideoToolbox): their pixels are not in memory.
constexpr const char *kHardwarePrefixes[] = {"VAO", "VDV",  "VDO",  "DXA",
                                             "DX1", "ANOP", "MMAL", "CVP"};

} // namespace

namespace {

// A side of `padded` samples that is a broadcast side padded to whole macroblocks: the broadcast
// side, else `padded` itself.
int unpaddedSide(int padded, std::initializer_list<int> broadcastSides)
{
    // The first listed side that fits wins, e.g. 1088 against 1080: aligned is 1088, and 1080 <
    // 1088 <= 1090 gives 1080; a side that is exactly a broadcast size passes every test and comes
    // back as is.
    for (const int side : broadcastSides) {
        const int aligned = (side + 31) / 32 * 32;
        if (padded > side && padded <= aligned + 2)
            return side;
    }
    return padded;
}

} // namespace

// Width and height are judged separately, so 1920x1088 gives 1920x1080.
QSize likelyVisibleSize(QSize proposed)
{
    return QSize(unpaddedSide(proposed.width(), {3840, 1920, 1440, 1280, 960, 720, 704, 640}),
                 unpaddedSide(proposed.height(), {2160, 1080, 720, 576, 540, 480, 360, 240}));
}

// Matches by prefix, so any chroma starting with a listed tag counts as a surface without pixels
// in memory.
bool isHardwareSurface(const QByteArray &chroma)
{
    for (const char *prefix : kHardwarePrefixes) {
        if (chroma.startsWith(prefix))
            return true;
    }
    return false;
}

QVideoFrameFormat::ColorSpace PictureLayout::colorSpace() const
{
    // Decided by height alone: 720x576 gives BT.601 and 1280x720 gives BT.709.
    return size.height() > 576 ? QVideoFrameFormat::ColorSpace_BT709
                               : QVideoFrameFormat::ColorSpace_BT601;
}

QVideoFrameFormat PictureLayout::frameFormat() const
{
    QVideoFrameFormat format(size, pixelFormat);
    format.setColorSpace(colorSpace());
    format.setColorRange(fullRange ? QVideoFrameFormat::ColorRange_Full
                                   : QVideoFrameFormat::ColorRange_Video);
    // The transfer is always BT.709, whatever the colour space.
    format.setColorTransfer(QVideoFrameFormat::ColorTransfer_BT709);
    return format;
}

PictureLayout pictureLayoutFor(const QByteArray &proposedChroma, QSize size)
{
    PictureLayout layout;
    // Hardware surfaces and out-of-range sizes get a default-constructed layout with no planes
    // filled in.
    if (isHardwareSurface(proposedChroma))
        return layout;
    if (size.width() <= 0 || size.height() <= 0 || size.width() > kMaxSide ||
        size.height() > kMaxSide)
        return layout;

    // An unknown chroma is answered with I420, so the caller has to offer layout.chroma back, not
    // the proposal.
    const ChromaInfo *info = &kChromas[0]; // I420 for everything else
    for (const ChromaInfo &candidate : kChromas) {
        if (proposedChroma == candidate.chroma) {
            info = &candidate;
            break;
        }
    }
    layout.chroma = info->chroma;
    layout.pixelFormat = info->pixelFormat;
    layout.fullRange = info->fullRange;
    layout.size = size;

    const int width = size.width();
    const int height = size.height();
    // Chroma width rounds up, so an odd width of 719 gives 360 samples.
    const int chromaWidth = (width + 1) / 2;
    const int chromaLines = info->halfHeight ? (height + 1) / 2 : height;
    layout.pitches[0] = alignedPitch(width);
    layout.lines[0] = height;
    layout.planeSizes[0] = size;
    // NV12 keeps Cb and Cr interleaved in one plane, two bytes per sample.
    if (info->pixelFormat == QVideoFrameFormat::Format_NV12) {
        layout.planeCount = 2;
        layout.pitches[1] = alignedPitch(chromaWidth * 2);
        layout.lines[1] = chromaLines;
        layout.planeSizes[1] = QSize(chromaWidth, chromaLines);
    } else {
        layout.planeCount = 3;
        for (int plane = 1; plane < 3; ++plane) {
            layout.pitches[plane] = alignedPitch(chromaWidth);
            layout.lines[plane] = chromaLines;
            layout.planeSizes[plane] = QSize(chromaWidth, chromaLines);
        }
    }
    size_t offset = 0;
    for (int plane = 0; plane < layout.planeCount; ++plane) {
        layout.offsets[plane] = offset;
        offset += size_t(layout.pitches[plane]) * size_t(layout.lines[plane]);
    }
    layout.bytes = offset;
    return layout;
}

QMatrix4x4 yuvToRgbMatrix(const PictureLayout &layout)
{
    const bool hd = layout.colorSpace() == QVideoFrameFormat::ColorSpace_BT709;
    const float kr = hd ? 0.2126f : 0.299f;
    const float kb = hd ? 0.0722f : 0.114f;
    const float kg = 1.0f - kr - kb;
    // For BT.709, crToR is 2*(1-0.2126) = 1.5748 and cbToB is 2*(1-0.0722) = 1.8556.
    const float crToR = 2.0f * (1.0f - kr);
    const float cbToB = 2.0f * (1.0f - kb);
    const float cbToG = -cbToB * kb / kg;
    const float crToG = -crToR * kr / kg;
    // Limited range: Y' 16-235 and Cb, Cr 16-240 stretched to the full scale.
    const float ys = layout.fullRange ? 1.0f : 255.0f / 219.0f;
    const float cs = layout.fullRange ? 1.0f : 255.0f / 224.0f;
    const float y0 = layout.fullRange ? 0.0f : 16.0f / 255.0f;
    // Chroma is centred on 128 in both ranges.
    const float c0 = 128.0f / 255.0f;
    // The fourth column folds the offsets in, so each row computes ys*(Y-y0) plus the scaled
    // chroma terms of (C-c0) from inputs normalised to 0..1.
    return QMatrix4x4(ys, 0.0f, crToR * cs, -ys * y0 - crToR * cs * c0,                 //
                      ys, cbToG * cs, crToG * cs, -ys * y0 - (cbToG + crToG) * cs * c0, //
                      ys, cbToB * cs, 0.0f, -ys * y0 - cbToB * cs * c0,                 //
                      0.0f, 0.0f, 0.0f, 1.0f);
}

QImage pictureToImage(const PictureLayout &layout, const uchar *data)
{
    // Returns a null image for an invalid layout or missing data.
    if (!layout.isValid() || !data)
        return {};

    const QMatrix4x4 matrix = yuvToRgbMatrix(layout);

    const int width = layout.size.width();
    const int height = layout.size.height();
    // Derived from plane 1's line count, so 4:2:0 layouts read chroma row y/2 and 4:2:2 read row
    // y.
    const bool halfLines = layout.lines[1] < height;
    // YV12 keeps Cr in plane 1 and Cb in plane 2, so the two reads swap.
    const bool swapped = layout.pixelFormat == QVideoFrameFormat::Format_YV12;
    const bool interleaved = layout.pixelFormat == QVideoFrameFormat::Format_NV12;

    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const uchar *luma = data + layout.offsets[0] + size_t(y) * layout.pitches[0];
        const int cy = halfLines ? y / 2 : y;
        const uchar *plane1 = data + layout.offsets[1] + size_t(cy) * layout.pitches[1];
        const uchar *plane2 =
            interleaved ? nullptr : data + layout.offsets[2] + size_t(cy) * layout.pitches[2];
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Every listed format halves chroma horizontally, so pixels 2k and 2k+1 share one
            // chroma sample.
            const int cx = x / 2;
            int cb = 0;
            int cr = 0;
            if (interleaved) {
                cb = plane1[2 * cx];
                cr = plane1[2 * cx + 1];
            } else {
                cb = swapped ? plane2[cx] : plane1[cx];
                cr = swapped ? plane1[cx] : plane2[cx];
            }
            const QVector4D rgb =
                matrix.map(QVector4D(luma[x] / 255.0f, cb / 255.0f, cr / 255.0f, 1.0f));
            // Rounds to the nearest level and clamps to 0..255, since the limited-range stretch
            // can leave values outside the scale.
            const auto clamp = [](float v) { return std::clamp(int(v * 255.0f + 0.5f), 0, 255); };
            out[x] = qRgb(clamp(rgb.x()), clamp(rgb.y()), clamp(rgb.z()));
        }
    }
    return image;
}
