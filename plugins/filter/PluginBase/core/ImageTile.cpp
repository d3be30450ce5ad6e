/*
 * Derives tile sizes from the outer and inner rectangles, and from the outer size where each
 * colour's samples start.
 */
#include "core/ImageTile.h"

TARVELLO_NS_BEGIN

CImageTile::CImageTile() = default;

int CImageTile::GetWidth() { return m_OuterRect.right - m_OuterRect.left; }
int CImageTile::GetHeight() { return m_OuterRect.bottom - m_OuterRect.top; }
int CImageTile::GetInnerWidth() { return m_InnerRect.right - m_InnerRect.left; }
int CImageTile::GetInnerHeight() { return m_InnerRect.bottom - m_InnerRect.top; }

void CImageTile::GetColorElementOffset(int& red, int& green, int& blue, int& step) {
  switch (m_ColorSequence) {
    case icsPlanar: {
      // Offsets count samples, not bytes, and use the padded outer size: a 100 x 50 tile has green
      // at 5000 and blue at 10000.
      const int plane = GetWidth() * GetHeight();
      red = 0;
      green = plane;
      blue = 2 * plane;
      step = 1;
      break;
    }
    case icsRGB:
      red = 0;
      green = 1;
      blue = 2;
      step = 3;
      break;
    case icsBGR:
      red = 2;
      green = 1;
      blue = 0;
      step = 3;
      break;
  }
}

TARVELLO_NS_END
