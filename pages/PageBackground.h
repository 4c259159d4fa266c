#pragma once

// Page backgrounds are enhanced metafiles from form templates (which come from others): each
// is checked before it is drawn, converted once to SVG and drawn through QSvgRenderer; the
// screen drawing is cached per size in the page's background record.

#include <QByteArray>
#include <QRect>
#include <QSize>

class QImage;
class QPainter;
struct PageBackgrounds;

// The checks an enhanced metafile passes before anything reads it: the header record (type 1,
// " EMF" signature, sizes inside the buffer, description inside the header) and a walk over
// every record (sizes of at least 8, multiples of 4, inside the stated length). frameSize gets
// the right and bottom of the header's frame rectangle (hundredths of a millimetre).
bool CheckEmfHeader(const QByteArray& bytes, QSize* frameSize = nullptr);

// The frame size of a checked metafile; an empty size when the bytes are not a metafile.
QSize EmfFrameSize(const QByteArray& bytes);

// A metafile holding one picture stretched over a frame of frameHimetric (hundredths of a
// millimetre): a single stretch-DIB record, 8-bit grey when the picture has no colour, 24-bit
// otherwise. Empty for a null picture or an empty frame.
QByteArray MakeImageEmf(const QImage& image, const QSize& frameHimetric);

// Draws the slot's metafile into the device rectangle. On the screen the picture is rendered
// once per size and kept in the record; printing draws the vectors. A metafile that fails the
// checks or the conversion draws nothing (and is not tried again); its bytes stay as they are.
// False when nothing was drawn.
bool DrawEmfSlot(QPainter& painter, PageBackgrounds& record, int slot, const QRect& deviceRect, bool printing);
