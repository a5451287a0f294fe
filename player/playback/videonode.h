// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#pragma once

#include "videopicture.h"

#include <QRectF>
#include <QSGGeometryNode>

class VideoMaterial;

// Scene-graph node that draws a planar YUV picture through the GPU: one texture per plane, kept
// and updated in place while the picture's layout stays the same, and the colour conversion
// done by Qt Multimedia's shaders with the colour matrix and range of the layout. Lives on the
// scene graph's render thread; needs a QRhi-based scene graph (not the software one).
class VideoNode : public QSGGeometryNode
{
public:
    VideoNode();
    ~VideoNode() override;

    VideoNode(const VideoNode &) = delete;
    VideoNode &operator=(const VideoNode &) = delete;

    // The picture to upload with the next render pass. `data` must stay unchanged until the
    // next call (the upload may read it while the frame is recorded).
    void setPicture(const PictureLayout &layout, const uchar *data);
    void setRect(const QRectF &rect);

private:
    VideoMaterial *m_material = nullptr;
    QSGGeometry m_geometry;
    QRectF m_rect;
};
