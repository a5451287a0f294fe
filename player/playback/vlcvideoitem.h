// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#pragma once

#include "videoframesink.h"
#include "videopicture.h"

#include <QMutex>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <array>
#include <atomic>
#include <memory>

class VlcPlayer;

// The display aspect a picture is drawn at: the forced aspect if set (> 0), else the measured
// source aspect if set (> 0), else the frame's own pixel ratio. 0 when nothing is known.
double effectiveVideoAspect(double forcedAspect, double sourceAspect, QSize frame);

// The rectangle inside `bounds` (origin 0,0) that shows a picture of display aspect `aspect`:
// full width and centred vertically when the picture is wider than the bounds, full height and
// centred horizontally when it is narrower, the whole bounds when equal. Empty for empty bounds
// or an aspect that is not positive.
QRectF letterboxRect(QSizeF bounds, double aspect);

// Qt Quick item that shows the pictures of a VlcPlayer. libvlc writes each picture once, in the
// decoder's planar YUV chroma, into one of three buffers owned by the item; the scene graph
// uploads the latest one into textures that it keeps, and the GPU converts the colours
// (VideoNode). Without a GPU (the software scene graph) the picture is converted on the CPU.
//
// Threads: the VideoFrameSink picture calls run on libvlc's video output thread; properties,
// signals and the aspects on the GUI thread; updatePaintNode on the render thread while the GUI
// thread waits. The frame mutex guards the buffers' states, the layout and the aspects, and is
// only held for those few words: libvlc writes and the scene graph uploads without it.
class VlcVideoItem : public QQuickItem, public VideoFrameSink
{
    Q_OBJECT
    Q_PROPERTY(VlcPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)

public:
    explicit VlcVideoItem(QQuickItem *parent = nullptr);
    ~VlcVideoItem() override;

    VlcVideoItem(const VlcVideoItem &) = delete;
    VlcVideoItem &operator=(const VlcVideoItem &) = delete;

    VlcPlayer *player() const { return m_player; }
    void setPlayer(VlcPlayer *player);

    // Set by the player: the aspect measured from the media (0 = not measured), the aspect
    // forced by the user's aspect mode (0 = none) and the media's visible size (empty = unknown).
    void setSourceAspect(double aspect) override;
    void setForcedAspect(double aspect) override;
    void setVisibleSize(QSize size) override;

    double sourceAspect() const;
    double forcedAspect() const;
    QSize visibleSize() const;
    // The size of the pictures libvlc writes (0x0 without a format).
    QSize frameSize() const;
    // The layout of those pictures (invalid without a format).
    PictureLayout frameLayout() const;

    // VideoFrameSink, on libvlc's video output thread.
    unsigned setupFormat(char *chroma, unsigned *width, unsigned *height, unsigned *pitches,
                         unsigned *lines, QSize visible) override;
    void cleanupFormat() override;
    void *lockFrame(void **planes) override;
    void unlockFrame(void *picture) override;
    void displayFrame(void *picture) override;

signals:
    void playerChanged();
    void firstFrameReceived();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private slots:
    void onFrameReady();

private:
    enum class SlotState { Free, Writing, Ready, Shown };
    // The buffers of one video format. The scene graph may still show a picture of a format
    // that libvlc has already replaced, so the set is shared.
    struct FrameSet
    {
        PictureLayout layout;
        std::array<std::unique_ptr<uchar[]>, 3> buffers;
        std::array<SlotState, 3> states{SlotState::Free, SlotState::Free, SlotState::Free};
    };

    void releaseShownLocked();

    QPointer<VlcPlayer> m_player;
    mutable QMutex m_frameMutex;
    std::shared_ptr<FrameSet> m_frames;      // the current format's buffers; null without a format
    int m_readySlot = -1;                    // the latest complete picture not yet taken
    std::shared_ptr<FrameSet> m_shownFrames; // the set of the picture on screen
    int m_shownSlot = -1;
    double m_sourceAspect = 0.0;
    double m_forcedAspect = 0.0;
    QSize m_visibleSize;
    std::atomic<bool> m_firstFrameSeen{false};
};
