// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QSize>

// What the player hands decoded pictures to: the video item implements it, the player knows
// nothing else of the item. The picture calls (setupFormat to displayFrame) come from libvlc's
// video output thread in libvlc's order: setupFormat once per video format, then per picture
// lockFrame, unlockFrame and displayFrame, and cleanupFormat when the format ends. The rest is
// called on the GUI thread.
class VideoFrameSink
{
public:
    virtual ~VideoFrameSink() = default;

    // Chooses the picture format for a video format that libvlc proposes: `chroma` (four
    // characters), `width` and `height` come in as libvlc's proposal and go out as the answer,
    // together with the bytes per line and the line count of each plane. `visible` is the size
    // of the picture without the decoder's padding when libvlc knows it already, else empty.
    // Returns the number of picture buffers (0 refuses the format).
    virtual unsigned setupFormat(char *chroma, unsigned *width, unsigned *height, unsigned *pitches,
                                 unsigned *lines, QSize visible) = 0;
    virtual void cleanupFormat() = 0;
    // Hands libvlc the planes to write the next picture into; returns the picture's identity.
    virtual void *lockFrame(void **planes) = 0;
    virtual void unlockFrame(void *picture) = 0;
    // The picture is complete and due on screen.
    virtual void displayFrame(void *picture) = 0;

    // GUI thread: the display aspect measured from the media (0 = not measured), the aspect
    // forced by the user (0 = none), and the media's visible picture size (empty = not known).
    virtual void setSourceAspect(double aspect) = 0;
    virtual void setForcedAspect(double aspect) = 0;
    virtual void setVisibleSize(QSize size) = 0;
};
