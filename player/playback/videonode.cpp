// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "videonode.h"

#include <QSGMaterial>
#include <QSGMaterialShader>
#include <QSGTexture>
#include <QVideoFrame>

#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
#include <rhi/qrhi.h>
#else
#include <QtGui/private/qrhi_p.h>
#endif

#include <cstring>
#include <memory>

namespace {

// One plane of the picture as a texture of its own. The QRhiTexture is made once per plane size
// and format and then only written to.
class PlaneTexture : public QSGTexture
{
public:
    PlaneTexture() { setFiltering(QSGTexture::Linear); }
    ~PlaneTexture() override
    {
        if (m_texture)
            m_texture->deleteLater(); // may still be used by a frame in flight
    }

    PlaneTexture(const PlaneTexture &) = delete;
    PlaneTexture &operator=(const PlaneTexture &) = delete;

    qint64 comparisonKey() const override { return qint64(quintptr(this)); }
    QRhiTexture *rhiTexture() const override { return m_texture; }
    QSize textureSize() const override { return m_size; }
    bool hasAlphaChannel() const override { return false; }
    bool hasMipmaps() const override { return false; }

    void setPlane(QRhiTexture::Format format, QSize size, const uchar *data, int stride)
    {
        m_format = format;
        m_size = size;
        m_pending = data;
        m_stride = stride;
    }

    void commitTextureOperations(QRhi *rhi, QRhiResourceUpdateBatch *updates) override
    {
        if (!m_pending || !rhi || !updates)
            return;
        if (!m_texture || m_texture->pixelSize() != m_size || m_texture->format() != m_format) {
            if (m_texture)
                m_texture->deleteLater();
            m_texture = rhi->newTexture(m_format, m_size, 1, {});
            if (!m_texture->create()) {
                delete m_texture;
                m_texture = nullptr;
                m_pending = nullptr;
                return;
            }
        }
        const int texelBytes = m_format == QRhiTexture::RG8 ? 2 : 1;
        const int bytes = m_stride * (m_size.height() - 1) + m_size.width() * texelBytes;
        // Not copied here: the picture's buffer stays untouched until the next picture is taken.
        QRhiTextureSubresourceUploadDescription description(
            QByteArray::fromRawData(reinterpret_cast<const char *>(m_pending), bytes));
        description.setDataStride(quint32(m_stride));
        description.setSourceSize(m_size);
        updates->uploadTexture(m_texture, QRhiTextureUploadEntry(0, 0, description));
        m_pending = nullptr;
    }

private:
    QRhiTexture *m_texture = nullptr;
    QRhiTexture::Format m_format = QRhiTexture::R8;
    QSize m_size;
    const uchar *m_pending = nullptr;
    int m_stride = 0;
};

class VideoMaterialShader : public QSGMaterialShader
{
public:
    explicit VideoMaterialShader(const QVideoFrameFormat &format)
    {
        setShaderFileName(VertexStage, format.vertexShaderFileName());
        setShaderFileName(FragmentStage, format.fragmentShaderFileName());
    }

    bool updateUniformData(RenderState &state, QSGMaterial *newMaterial,
                           QSGMaterial *oldMaterial) override;
    void updateSampledImage(RenderState &state, int binding, QSGTexture **texture,
                            QSGMaterial *newMaterial, QSGMaterial *oldMaterial) override;
};

} // namespace

class VideoMaterial : public QSGMaterial
{
public:
    VideoMaterial() = default;

    QSGMaterialType *type() const override
    {
        // One shader per pixel format: each gets a type of its own.
        static QSGMaterialType types[QVideoFrameFormat::NPixelFormats];
        return &types[m_format.pixelFormat()];
    }
    QSGMaterialShader *createShader(QSGRendererInterface::RenderMode) const override
    {
        return new VideoMaterialShader(m_format);
    }
    int compare(const QSGMaterial *other) const override
    {
        return this == other ? 0 : (this < other ? -1 : 1);
    }

    void setPicture(const PictureLayout &layout, const uchar *data)
    {
        if (layout.frameFormat() != m_format || layout.pixelFormat != m_pixelFormat) {
            m_format = layout.frameFormat();
            m_pixelFormat = layout.pixelFormat;
            // The shaders' colour matrix is taken from a frame's format; a frame of our format
            // (made once per format, its pixels never used) carries it.
            m_formatFrame = QVideoFrame(m_format);
            m_colourMatrix = yuvToRgbMatrix(layout);
        }
        for (int plane = 0; plane < layout.planeCount; ++plane) {
            if (!m_planes[plane])
                m_planes[plane] = std::make_unique<PlaneTexture>();
            const bool interleaved =
                layout.pixelFormat == QVideoFrameFormat::Format_NV12 && plane == 1;
            m_planes[plane]->setPlane(interleaved ? QRhiTexture::RG8 : QRhiTexture::R8,
                                      layout.planeSizes[plane], data + layout.offsets[plane],
                                      layout.pitches[plane]);
        }
        for (int plane = layout.planeCount; plane < 3; ++plane)
            m_planes[plane].reset();
    }

    const QVideoFrameFormat &format() const { return m_format; }
    const QVideoFrame &formatFrame() const { return m_formatFrame; }
    const QMatrix4x4 &colourMatrix() const { return m_colourMatrix; }
    PlaneTexture *plane(int index) const { return m_planes[index].get(); }

private:
    QVideoFrameFormat m_format;
    QVideoFrame m_formatFrame;
    QMatrix4x4 m_colourMatrix;
    QVideoFrameFormat::PixelFormat m_pixelFormat = QVideoFrameFormat::Format_Invalid;
    std::unique_ptr<PlaneTexture> m_planes[3];
};

bool VideoMaterialShader::updateUniformData(RenderState &state, QSGMaterial *newMaterial,
                                            QSGMaterial *oldMaterial)
{
    Q_UNUSED(oldMaterial);
    auto *material = static_cast<VideoMaterial *>(newMaterial);
    // The transform, the colour matrix of the format (space and range) and the opacity, laid
    // out as the shaders expect them.
    QByteArray *uniforms = state.uniformData();
    material->format().updateUniformData(uniforms, material->formatFrame(), state.combinedMatrix(),
                                         state.opacity());
    // The colour matrix follows the transform (std140: two column-major mat4s). Ours, because
    // Qt 6.4 swaps the two green terms of limited-range BT.709 (reds come out too green).
    const QMatrix4x4 colour = material->colourMatrix();
    if (uniforms->size() >= 128)
        std::memcpy(uniforms->data() + 64, colour.constData(), 64);
    return true;
}

void VideoMaterialShader::updateSampledImage(RenderState &state, int binding, QSGTexture **texture,
                                             QSGMaterial *newMaterial, QSGMaterial *oldMaterial)
{
    Q_UNUSED(oldMaterial);
    if (binding < 1 || binding > 3)
        return;
    auto *material = static_cast<VideoMaterial *>(newMaterial);
    PlaneTexture *plane = material->plane(binding - 1);
    if (!plane)
        return;
    plane->commitTextureOperations(state.rhi(), state.resourceUpdateBatch());
    *texture = plane;
}

VideoNode::VideoNode()
    : m_material(new VideoMaterial)
    , m_geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4)
{
    setGeometry(&m_geometry);
    setMaterial(m_material);
    setFlag(OwnsMaterial, true);
}

VideoNode::~VideoNode() = default;

void VideoNode::setPicture(const PictureLayout &layout, const uchar *data)
{
    m_material->setPicture(layout, data);
    markDirty(DirtyMaterial);
}

void VideoNode::setRect(const QRectF &rect)
{
    if (rect == m_rect)
        return;
    m_rect = rect;
    QSGGeometry::updateTexturedRectGeometry(&m_geometry, rect, QRectF(0, 0, 1, 1));
    markDirty(DirtyGeometry);
}
