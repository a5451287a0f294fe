// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QByteArray>
#include <QImage>
#include <QMatrix4x4>
#include <QSize>
#include <QVideoFrameFormat>

#include <array>
#include <cstddef>

// The memory layout of one decoded picture as the video item keeps it: the decoder's own planar
// YUV chroma (no conversion in libvlc), every plane in one block, lines padded to 32 bytes.
struct PictureLayout
{
    QByteArray chroma; // libvlc's four characters, e.g. "I420"
    QVideoFrameFormat::PixelFormat pixelFormat = QVideoFrameFormat::Format_Invalid;
    bool fullRange = false; // the J chromas: 0-255 instead of 16-235
    QSize size;
    int planeCount = 0;
    std::array<int, 3> pitches{};      // bytes per line
    std::array<int, 3> lines{};        // lines per plane
    std::array<QSize, 3> planeSizes{}; // texels per plane (the UV plane of NV12 has 2 bytes each)
    std::array<size_t, 3> offsets{};
    size_t bytes = 0;

    bool isValid() const { return planeCount > 0 && bytes > 0; }
    // BT.709 for HD pictures, BT.601 up to 576 lines, as libvlc's own conversion does.
    QVideoFrameFormat::ColorSpace colorSpace() const;
    QVideoFrameFormat frameFormat() const;
};

// The layout for a picture of `size` in the chroma libvlc proposes. Chromas the item cannot show
// as they are become I420 (libvlc then converts). Invalid for an empty or oversized picture, and
// for a hardware decoder's surface: refused, libvlc decodes in software at once (accepting it
// makes libvlc look for a way to read it back, and where there is none the first pictures are
// lost, up to the next key frame).
bool isHardwareSurface(const QByteArray &chroma);
PictureLayout pictureLayoutFor(const QByteArray &proposedChroma, QSize size);

// The visible picture inside a decoder's padded size, for when libvlc proposes the padded size
// before it can tell the visible one (H.264 in a transport stream: 1920x1090 for 1080 lines,
// 1280x738 for 720, MPEG-2 1920x1088). Broadcast pictures come in a few sizes, and the decoder
// pads each to a multiple of 32 lines plus at most two: a side just past one of those sizes is
// taken as that size. Any other size is returned unchanged. Answering the visible size lets
// libvlc copy the picture instead of rescaling it into the padded buffer.
QSize likelyVisibleSize(QSize proposed);

// The matrix that turns (Y', Cb, Cr, 1), each read as 0..1 from 8-bit samples, into R'G'B' for
// the colour space and range of the layout.
QMatrix4x4 yuvToRgbMatrix(const PictureLayout &layout);

// The picture as 32-bit RGB (Format_RGB32), converted on the CPU with the colour matrix and range
// of the layout. For drawing without a GPU (the software scene graph) and for tests.
QImage pictureToImage(const PictureLayout &layout, const uchar *data);
