// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#include "vlcvideoitem.h"

#include "videonode.h"
#include "vlcplayer.h"

#include <QImage>
#include <QMutexLocker>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <cstring>
#include <new>

double effectiveVideoAspect(double forcedAspect, double sourceAspect, QSize frame)
{
    if (forcedAspect > 0.0)
        return forcedAspect;
    if (sourceAspect > 0.0)
        return sourceAspect;
    if (frame.width() > 0 && frame.height() > 0)
        return double(frame.width()) / double(frame.height());
    return 0.0;
}

QRectF letterboxRect(QSizeF bounds, double aspect)
{
    const double width = bounds.width();
    const double height = bounds.height();
    if (!(width > 0.0) || !(height > 0.0) || !(aspect > 0.0))
        return {};
    const double boundsAspect = width / height;
    if (aspect > boundsAspect) {
        const double shown = width / aspect;
        return {0.0, (height - shown) / 2.0, width, shown};
    }
    if (aspect < boundsAspect) {
        const double shown = height * aspect;
        return {(width - shown) / 2.0, 0.0, shown, height};
    }
    return {0.0, 0.0, width, height};
}

VlcVideoItem::VlcVideoItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

VlcVideoItem::~VlcVideoItem()
{
    // libvlc must never call into a destroyed item: when the player still renders into this
    // item, detach it (which stops playback and removes the callbacks) before we go.
    if (m_player && m_player->videoItem() == static_cast<VideoFrameSink *>(this))
        m_player->detachVideoItem();
    QMutexLocker locker(&m_frameMutex);
    releaseShownLocked();
    m_frames.reset();
    m_readySlot = -1;
}

void VlcVideoItem::setPlayer(VlcPlayer *player)
{
    if (m_player == player)
        return;
    if (m_player)
        m_player->detachVideoItem();
    m_player = player;
    m_firstFrameSeen.store(false);
    if (player)
        player->attachVideoItem(this);
    emit playerChanged();
}

void VlcVideoItem::setSourceAspect(double aspect)
{
    {
        QMutexLocker locker(&m_frameMutex);
        if (m_sourceAspect == aspect)
            return;
        m_sourceAspect = aspect;
    }
    update();
}

void VlcVideoItem::setForcedAspect(double aspect)
{
    {
        QMutexLocker locker(&m_frameMutex);
        if (m_forcedAspect == aspect)
            return;
        m_forcedAspect = aspect;
    }
    update();
}

void VlcVideoItem::setVisibleSize(QSize size)
{
    {
        QMutexLocker locker(&m_frameMutex);
        if (m_visibleSize == size)
            return;
        m_visibleSize = size;
    }
    update();
}

double VlcVideoItem::sourceAspect() const
{
    QMutexLocker locker(&m_frameMutex);
    return m_sourceAspect;
}

double VlcVideoItem::forcedAspect() const
{
    QMutexLocker locker(&m_frameMutex);
    return m_forcedAspect;
}

QSize VlcVideoItem::visibleSize() const
{
    QMutexLocker locker(&m_frameMutex);
    return m_visibleSize;
}

QSize VlcVideoItem::frameSize() const
{
    QMutexLocker locker(&m_frameMutex);
    return m_frames ? m_frames->layout.size : QSize(0, 0);
}

PictureLayout VlcVideoItem::frameLayout() const
{
    QMutexLocker locker(&m_frameMutex);
    return m_frames ? m_frames->layout : PictureLayout();
}

// libvlc's video thread. libvlc proposes the decoder's size, which includes the decoder's
// padding (1920x1090 for 1080-line H.264), and rescales the visible picture onto whatever size
// we answer. Answering the visible size, where libvlc knows it already, makes that a plain copy;
// otherwise the proposed size is kept and the picture fills it. The chroma stays the decoder's
// where the GPU can show it.
unsigned VlcVideoItem::setupFormat(char *chroma, unsigned *width, unsigned *height,
                                   unsigned *pitches, unsigned *lines, QSize visible)
{
    QSize size(int(qMin(*width, 65535u)), int(qMin(*height, 65535u)));
    if (visible.isValid() && !visible.isEmpty() && visible.width() <= size.width() &&
        visible.height() <= size.height())
        size = visible;
    else
        size = likelyVisibleSize(size);
    const PictureLayout layout = pictureLayoutFor(QByteArray(chroma, 4), size);

    auto frames = std::make_shared<FrameSet>();
    frames->layout = layout;
    bool allocated = layout.isValid();
    for (auto &buffer : frames->buffers) {
        if (!allocated)
            break;
        buffer.reset(new (std::nothrow) uchar[layout.bytes]);
        allocated = buffer != nullptr;
        if (allocated) {
            // Black until the first picture arrives.
            std::memset(buffer.get(), layout.fullRange ? 0 : 16, layout.offsets[1]);
            std::memset(buffer.get() + layout.offsets[1], 128, layout.bytes - layout.offsets[1]);
        }
    }

    QMutexLocker locker(&m_frameMutex);
    m_readySlot = -1;
    if (!allocated) {
        m_frames.reset();
        return 0; // refused: libvlc gives up on this output instead of writing into nothing
    }
    m_frames = frames;
    locker.unlock();

    std::memcpy(chroma, layout.chroma.constData(), 4);
    *width = unsigned(layout.size.width());
    *height = unsigned(layout.size.height());
    for (int plane = 0; plane < layout.planeCount; ++plane) {
        pitches[plane] = unsigned(layout.pitches[plane]);
        lines[plane] = unsigned(layout.lines[plane]);
    }
    m_firstFrameSeen.store(false);
    return 1;
}

void VlcVideoItem::cleanupFormat()
{
    QMutexLocker locker(&m_frameMutex);
    m_frames.reset();
    m_readySlot = -1;
}

// A free buffer, else the complete picture that nobody has taken yet (it is replaced by a newer
// one anyway). The buffer on screen is never written.
void *VlcVideoItem::lockFrame(void **planes)
{
    QMutexLocker locker(&m_frameMutex);
    int slot = -1;
    if (m_frames) {
        for (int i = 0; i < 3 && slot < 0; ++i) {
            if (m_frames->states[size_t(i)] == SlotState::Free)
                slot = i;
        }
        if (slot < 0 && m_readySlot >= 0) {
            slot = m_readySlot;
            m_readySlot = -1;
        }
    }
    if (slot < 0) {
        planes[0] = planes[1] = planes[2] = nullptr;
        return nullptr;
    }
    m_frames->states[size_t(slot)] = SlotState::Writing;
    uchar *buffer = m_frames->buffers[size_t(slot)].get();
    const PictureLayout &layout = m_frames->layout;
    for (int plane = 0; plane < layout.planeCount; ++plane)
        planes[plane] = buffer + layout.offsets[size_t(plane)];
    return buffer;
}

void VlcVideoItem::unlockFrame(void *picture)
{
    Q_UNUSED(picture);
}

void VlcVideoItem::displayFrame(void *picture)
{
    {
        QMutexLocker locker(&m_frameMutex);
        if (!m_frames || !picture)
            return;
        for (int i = 0; i < 3; ++i) {
            if (m_frames->buffers[size_t(i)].get() != picture ||
                m_frames->states[size_t(i)] != SlotState::Writing)
                continue;
            if (m_readySlot >= 0)
                m_frames->states[size_t(m_readySlot)] = SlotState::Free;
            m_frames->states[size_t(i)] = SlotState::Ready;
            m_readySlot = i;
            break;
        }
    }
    QMetaObject::invokeMethod(this, "onFrameReady", Qt::QueuedConnection);
}

void VlcVideoItem::onFrameReady()
{
    update();
    bool expected = false;
    if (m_firstFrameSeen.compare_exchange_strong(expected, true))
        emit firstFrameReceived();
}

void VlcVideoItem::releaseShownLocked()
{
    if (m_shownFrames && m_shownSlot >= 0)
        m_shownFrames->states[size_t(m_shownSlot)] = SlotState::Free;
    m_shownFrames.reset();
    m_shownSlot = -1;
}

QSGNode *VlcVideoItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    Q_UNUSED(data);
    std::shared_ptr<FrameSet> frames;
    int slot = -1;
    bool newPicture = false;
    double forced = 0.0;
    double source = 0.0;
    QSize visible;
    {
        QMutexLocker locker(&m_frameMutex);
        // The picture on screen stays reserved until the next one is taken: the render pass
        // that follows this update may still read it.
        if (m_shownFrames != m_frames)
            releaseShownLocked();
        if (m_frames && m_readySlot >= 0) {
            releaseShownLocked();
            m_shownFrames = m_frames;
            m_shownSlot = m_readySlot;
            m_frames->states[size_t(m_readySlot)] = SlotState::Shown;
            m_readySlot = -1;
            newPicture = true;
        }
        frames = m_shownFrames;
        slot = m_shownSlot;
        forced = m_forcedAspect;
        source = m_sourceAspect;
        visible = m_visibleSize;
    }
    if (!frames || slot < 0) {
        delete oldNode;
        return nullptr;
    }

    const PictureLayout &layout = frames->layout;
    const uchar *picture = frames->buffers[size_t(slot)].get();
    const QSize frame = visible.isEmpty() ? layout.size : visible;
    const QRectF rect =
        letterboxRect(QSizeF(width(), height()), effectiveVideoAspect(forced, source, frame));

    const QSGRendererInterface *renderer = window()->rendererInterface();
    if (!QSGRendererInterface::isApiRhiBased(renderer->graphicsApi())) {
        // No GPU to convert the colours: the software scene graph gets an RGB picture.
        auto *node = dynamic_cast<QSGSimpleTextureNode *>(oldNode);
        if (!node) {
            delete oldNode;
            node = new QSGSimpleTextureNode;
            node->setOwnsTexture(true);
            node->setFiltering(QSGTexture::Linear);
            newPicture = true;
        }
        if (newPicture)
            node->setTexture(window()->createTextureFromImage(pictureToImage(layout, picture)));
        node->setRect(rect);
        return node;
    }

    auto *node = dynamic_cast<VideoNode *>(oldNode);
    if (!node) {
        delete oldNode;
        node = new VideoNode;
        newPicture = true;
    }
    if (newPicture)
        node->setPicture(layout, picture);
    node->setRect(rect);
    return node;
}
