// The scroll view and its bars: which bars the content needs, the bars'
// parts, stepping, paging and dragging, the routing of the mouse to the bars
// or, in content coordinates, to the view's hooks, and the drawing.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "ui/ScrollableView.h"

using namespace uitest;

namespace {

// A view that records its hooks with the content points they get.
class CRecordingView : public CScrollableView {
 public:
  CRecordingView(CGenericControl* parent) : CScrollableView(parent, UI_TEXT("")) {}
  void MouseDown(CDPoint*, _POINT* p) override { Note("down", p); }
  void MouseUp(CDPoint*, _POINT* p) override { Note("up", p); }
  void MouseMove(CDPoint*, _POINT* p) override { Note("move", p); }
  void MouseTrack(CDPoint*, _POINT* p) override { Note("track", p); }
  void MouseDblClick(CDPoint*, _POINT* p) override { Note("dblclick", p); }
  void MouseEnter() override { log.push_back("enter"); }
  void MouseLeave() override { log.push_back("leave"); }
  void DrawScrolled(MacControlDC* dc, int x, int y, int w, int h) override {
    drawn = {x, y, w, h};
    CDRect r = MakeCDRect(0, 0, h, w);
    dc->FillRect(&r, 0x00FF00);
  }
  std::vector<std::string> log;
  std::vector<int> drawn;

 private:
  void Note(const char* what, _POINT* p) {
    log.push_back(std::string(what) + "@" + std::to_string(p->x) + "," + std::to_string(p->y));
  }
};

struct ViewFixture {
  CTestDialog dialog;
  CRecordingView view{&dialog};
  ViewFixture(int w, int h, int fw, int fh) {
    CDRect r = MakeCDRect(0, 0, h, w);
    view.SetRect(&r);
    view.SetFullSize(fw, fh);
  }
};

TEST(ScrollView, ClientSizeAndTheBarsTheContentNeeds) {
  struct Case {
    int w, h, fw, fh;
    int cw, ch, maxX, maxY;
  };
  const Case cases[] = {
      {100, 100, 100, 100, 100, 100, 0, 0},  // fits: no bars
      {100, 100, 100, 200, 83, 83, 17, 117},  // the vertical bar makes a horizontal one necessary
      {100, 100, 300, 50, 100, 83, 200, 0},
      {100, 100, 300, 90, 83, 83, 217, 7},    // the horizontal bar makes a vertical one necessary
      {10, 10, 50, 50, 0, 0, 50, 50},         // a view smaller than its bars
  };
  for (const Case& c : cases) {
    ViewFixture f(c.w, c.h, c.fw, c.fh);
    _POINT client = f.view.GetClientSize();
    EXPECT_EQ(client.x, c.cw) << c.fw << "x" << c.fh;
    EXPECT_EQ(client.y, c.ch) << c.fw << "x" << c.fh;
    EXPECT_EQ(f.view.GetHorizontalPosition()->GetMaxValue(), c.maxX);
    EXPECT_EQ(f.view.GetVerticalPosition()->GetMaxValue(), c.maxY);
    EXPECT_EQ(f.view.GetHorizontalPosition()->GetValueStep(), c.cw);
    bool noBars = c.maxX == 0 && c.maxY == 0;
    if (noBars) {
      EXPECT_EQ(*f.view.GetHorizontalBar()->GetRect(), MakeCDRect(0, 0, 0, 0));
      EXPECT_EQ(*f.view.GetVerticalBar()->GetRect(), MakeCDRect(0, 0, 0, 0));
    }
  }
  // The bars lie along the bottom and right edges, stopping short of each
  // other.
  ViewFixture both(100, 100, 100, 200);
  EXPECT_EQ(*both.view.GetHorizontalBar()->GetRect(), MakeCDRect(83, 0, 100, 83));
  EXPECT_EQ(*both.view.GetVerticalBar()->GetRect(), MakeCDRect(0, 83, 83, 100));
}

TEST(ScrollView, ThePositionStaysWithinTheMaxima) {
  ViewFixture f(100, 100, 300, 400);
  f.view.SetPos(-5, 10000);
  EXPECT_EQ(f.view.GetPos().x, 0);
  EXPECT_EQ(f.view.GetPos().y, f.view.GetVerticalPosition()->GetMaxValue());
  f.view.SetPos(150, 200);
  // Shrinking the content below the position moves it to the new maximum.
  f.view.SetFullSize(120, 150);
  EXPECT_EQ(f.view.GetPos().x, 120 - 83);
  EXPECT_EQ(f.view.GetPos().y, 150 - 83);
  f.view.SetFullSize(50, 50);
  EXPECT_EQ(f.view.GetPos().x, 0);
  EXPECT_EQ(f.view.GetPos().y, 0);
}

TEST(ScrollBarParts, ArrowsAtTheFarEndAProportionalThumbAndPages) {
  struct Case {
    int length, maximum, value;
    int arrow, thumbStart, thumbLength;
  };
  const Case cases[] = {
      {30, 100, 0, 15, -1, 0},     // too short for a track
      {100, 900, 0, 17, 0, 8},     // 66 x 100 / 1000 = 6, raised to 8
      {100, 900, 900, 17, 58, 8},  // at the end of the track
      {117, 100, 50, 17, 19, 42},  // 83 x 117 / 217 = 44 ... offset 50 x 39 / 100
  };
  for (const Case& c : cases) {
    ViewFixture f(c.length, 100, c.length + c.maximum, 50);
    CScrollBar* bar = f.view.GetHorizontalBar();
    // The horizontal bar of this view is as long as the view is wide: no
    // vertical bar is needed.
    ASSERT_EQ(RectWidth(*bar->GetRect()), c.length);
    f.view.SetPos(c.value, 0);
    CDRect dec, inc, before, after, thumb;
    bar->GetRects(dec, inc, before, after, thumb);
    EXPECT_EQ(RectWidth(inc), c.arrow) << c.length;
    EXPECT_EQ(inc.right, c.length);
    EXPECT_EQ(dec.right, inc.left);
    EXPECT_EQ(RectHeight(dec), 17);
    if (c.thumbStart < 0) {
      EXPECT_EQ(thumb, MakeCDRect(0, 0, 0, 0)) << c.length;
      continue;
    }
    int track = c.length - 2 * c.arrow;
    int t = std::max(8, track * c.length / (c.maximum + c.length));
    EXPECT_EQ(RectWidth(thumb), t) << c.length;
    EXPECT_EQ(thumb.left, c.value * (track - t) / c.maximum) << c.length;
    EXPECT_EQ(before.right, thumb.left);
    EXPECT_EQ(after.left, thumb.right);
    EXPECT_EQ(after.right, dec.left);
  }
}

TEST(ScrollBarInput, ArrowsStepPagesPageAndTheThumbDrags) {
  ViewFixture f(200, 100, 100, 1000);  // a vertical bar 100 high, page 100
  CScrollBar* bar = f.view.GetVerticalBar();
  int maximum = f.view.GetVerticalPosition()->GetMaxValue();
  ASSERT_EQ(maximum, 900);
  CDRect dec, inc, before, after, thumb;
  bar->GetRects(dec, inc, before, after, thumb);
  auto press = [&](const CDRect& part) {
    CDPoint p = MakeCDPoint((part.top + part.bottom) / 2, (part.left + part.right) / 2);
    bar->OnMouseDown(&p);
    bar->OnMouseUp(&p);
  };
  press(inc);
  EXPECT_EQ(f.view.GetPos().y, 25);  // a quarter of the page
  press(dec);
  press(dec);
  EXPECT_EQ(f.view.GetPos().y, 0);
  bar->GetRects(dec, inc, before, after, thumb);
  press(after);
  EXPECT_EQ(f.view.GetPos().y, 100);
  // Holding a page area repeats: the timer runs and each tick pages again,
  // also once the thumb has passed the pointer.
  bar->GetRects(dec, inc, before, after, thumb);
  CDPoint held = MakeCDPoint(after.bottom - 1, after.left + 5);
  bar->OnMouseDown(&held);
  EXPECT_TRUE(bar->GetRepeatTimer()->IsRunning());
  for (int i = 0; i < 10; ++i) bar->OnRepeatTimer();
  EXPECT_EQ(f.view.GetPos().y, maximum);
  bar->OnMouseUp(&held);
  EXPECT_FALSE(bar->GetRepeatTimer()->IsRunning());
  EXPECT_FALSE(bar->IsMouseTrack());
  // Dragging the thumb beyond either end pins the value.
  bar->GetRects(dec, inc, before, after, thumb);
  CDPoint grab = MakeCDPoint(thumb.top + 2, thumb.left + 5);
  bar->OnMouseDown(&grab);
  EXPECT_TRUE(bar->IsDragging());
  CDPoint up = MakeCDPoint(-500, thumb.left + 5);
  bar->OnMouseTrack(&up);
  EXPECT_EQ(f.view.GetPos().y, 0);
  CDPoint down = MakeCDPoint(1000, thumb.left + 5);
  bar->OnMouseTrack(&down);
  EXPECT_EQ(f.view.GetPos().y, maximum);
  // The content shrinks under the drag until nothing scrolls: the value
  // stays where it is.
  f.view.SetFullSize(200, 100);
  bar->OnMouseTrack(&up);
  EXPECT_EQ(f.view.GetPos().y, 0);
  bar->OnMouseUp(&up);
  // A page of 3: the arrow step is 1.
  ViewFixture small(50, 3, 10, 100);
  EXPECT_EQ(small.view.GetVerticalPosition()->GetValueStep(), 3);
  small.view.GetVerticalBar()->GetRects(dec, inc, before, after, thumb);
  CDPoint onIncrease = MakeCDPoint(inc.top, inc.left);
  small.view.GetVerticalBar()->OnMouseDown(&onIncrease);
  small.view.GetVerticalBar()->OnMouseUp(&onIncrease);
  EXPECT_EQ(small.view.GetPos().y, 1);
}

TEST(ScrollViewMouse, BarsTakeTheirEventsTheContentGetsTheRestInContentCoordinates) {
  ViewFixture f(100, 100, 80, 400);
  f.view.SetPos(0, 50);
  CDPoint inside = MakeCDPoint(10, 20), onBar = MakeCDPoint(90, 92);
  f.view.OnMouseMove(&inside);
  f.view.OnMouseDown(&inside);
  f.view.OnMouseTrack(&inside);
  f.view.OnMouseUp(&inside);
  f.view.OnMouseDblClick(&inside);
  f.view.OnMouseEnter();
  EXPECT_EQ(f.view.log, (std::vector<std::string>{"move@20,60", "down@20,60", "track@20,60", "up@20,60",
                                                  "dblclick@20,60", "enter"}));
  f.view.log.clear();
  // Over a bar the content's hover ends; a double click on it is a press.
  f.view.OnMouseMove(&onBar);
  EXPECT_EQ(f.view.log, (std::vector<std::string>{"leave"}));
  int before = f.view.GetPos().y;
  f.view.OnMouseDblClick(&onBar);
  f.view.OnMouseUp(&onBar);
  EXPECT_GT(f.view.GetPos().y, before);
  // A drag begun on the bar stays with it wherever the pointer goes.
  CDRect dec, inc, pageBefore, pageAfter, thumb;
  f.view.GetVerticalBar()->GetRects(dec, inc, pageBefore, pageAfter, thumb);
  CDPoint grab = MakeCDPoint(thumb.top + 1, thumb.left + 3);
  f.view.OnMouseDown(&grab);
  CDPoint far = MakeCDPoint(2000, 10);
  f.view.OnMouseTrack(&far);
  f.view.OnMouseUp(&far);
  EXPECT_EQ(f.view.GetPos().y, f.view.GetVerticalPosition()->GetMaxValue());
  EXPECT_EQ(f.view.log.size(), 1u);
  // The empty horizontal bar takes nothing, not even its own origin.
  CDPoint origin = MakeCDPoint(0, 0);
  f.view.OnMouseDown(&origin);
  EXPECT_EQ(f.view.log.back(), "down@0," + std::to_string(f.view.GetPos().y));
}

TEST(ScrollViewDrawing, ContentBarsAndTheCornerBetweenThem) {
  ViewFixture f(120, 100, 300, 300);
  f.view.SetPos(10, 20);
  CCanvas canvas(120, 100, 0x0000FF);
  MacControlDC dc(&f.view);
  f.view.OnDraw(&dc);
  EXPECT_EQ(f.view.drawn, (std::vector<int>{10, 20, 103, 83}));
  EXPECT_EQ(canvas.Pixel(50, 40), 0x00FF00u);
  EXPECT_EQ(canvas.Pixel(110, 90), dc.Get3DDarkColor());
  // The arrows of the vertical bar: up above down at the bottom end, each a
  // black triangle on a lighter face.
  CDRect dec, inc, before, after, thumb;
  f.view.GetVerticalBar()->GetRects(dec, inc, before, after, thumb);
  EXPECT_EQ(RectHeight(inc), 17);
  EXPECT_EQ(canvas.Pixel(inc.left + 8, inc.top + 8), dc.GetBlackColor());
  EXPECT_EQ(canvas.Pixel(dec.left + 8, dec.top + 8), dc.GetBlackColor());
  EXPECT_NE(canvas.Pixel(inc.left + 2, inc.top + 8), dc.GetBlackColor());
  // The page area shows the darkened scroll background.
  EXPECT_EQ(canvas.Pixel(after.left + 8, after.bottom - 2), dc.Darken3DColor(dc.GetScrollBgColor()));
  // Without anything to scroll no bar is drawn.
  ViewFixture fits(120, 100, 50, 50);
  CCanvas plain(120, 100, 0x0000FF);
  MacControlDC dc2(&fits.view);
  fits.view.OnDraw(&dc2);
  EXPECT_EQ(CountDiffering(plain.Surface(), 0, 0, 120, 100, 0x00FF00), 0);
}

}  // namespace
