// Bundle resources: images and their theme variants, the generated images
// and cursors, the RTF reader and the rich-text control.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "UITestSupport.h"
#include "ui/RichEdit.h"
#include "ui/RtfReader.h"

using namespace uitest;

namespace {

// ---------------------------------------------------------------------------
// Bundle images.

TEST(BundleImages, MissingUnreadableAndPresentImages) {
  // Three failures have to look alike to the caller: a file that is absent, a file whose bytes are
  // not a PNG, and a null name all give nullptr rather than a cairo error surface.
  CTempBundle bundle;
  bundle.AddImage("image7.png", 12, 9, MakeCDColor(1, 2, 3));
  bundle.AddFile("image8.png", "not a png");
  EXPECT_EQ(GetBundleImage("image6.png"), nullptr);
  EXPECT_EQ(GetBundleImage("image8.png"), nullptr);
  EXPECT_EQ(GetBundleImage(nullptr), nullptr);
  cairo_surface_t* image = GetBundleImage("image7.png");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(image), 12);
  EXPECT_EQ(cairo_image_surface_get_height(image), 9);
  // The caller owns the surface that GetBundleImage hands out, so each successful call needs its
  // own destroy.
  cairo_surface_destroy(image);
  EXPECT_EQ(CPluginBundle::GetResourcePath("x.rtf"), bundle.Resources() + "/x.rtf");
  EXPECT_EQ(CPluginBundle::GetParentFolder(), bundle.Root());
}

// The two theme variants get different plain colours, so one pixel tells which file was drawn. The
// canvas starts as 0, so any pixel still 0 was not touched.
TEST(BundleImages, DrawnCentredWhenSmallerSqueezedWhenLarger) {
  CTempBundle bundle;
  bundle.AddImage("image10001.png", 16, 16, MakeCDColor(255, 0, 0));
  bundle.AddImage("image11001.png", 16, 16, MakeCDColor(0, 0, 255));
  bundle.AddImage("image900.png", 40, 10, MakeCDColor(0, 255, 0));
  CCanvas canvas(60, 60, 0);
  MacControlDC dc(nullptr);
  dc.BeginDraw();
  // 16 x 16 in 20 x 30: own size, centred at (2, 7); asked by the light
  // id in the dark theme, the dark variant is drawn.
  CDRect r = MakeCDRect(0, 0, 30, 20);
  // MakeCDRect takes top, left, bottom, right, so 0, 0, 30, 20 is 20 wide and 30 high. The margins
  // are (20 - 16) / 2 = 2 and (30 - 16) / 2 = 7, so the image covers x 2 to 17 and y 7 to 22. The
  // checks take both end corners and the pixels just outside them.
  dc.DrawImage(&r, 11001);
  EXPECT_EQ(canvas.Pixel(2, 7), MakeCDColor(255, 0, 0));
  EXPECT_EQ(canvas.Pixel(17, 22), MakeCDColor(255, 0, 0));
  EXPECT_EQ(canvas.Pixel(1, 7), 0u);
  EXPECT_EQ(canvas.Pixel(18, 22), 0u);
  EXPECT_EQ(canvas.Pixel(2, 23), 0u);
  // 40 wide in 20 wide: squeezed to 20; 10 high in 30 high: centred.
  CDRect wide = MakeCDRect(30, 0, 60, 20);
  // Each axis is handled by itself: the width shrinks from 40 to 20 while the height stays 10. The
  // rectangle starts at y 30, so the rows drawn are 30 + (30 - 10) / 2 = 40 to 49, and 39 must
  // stay empty.
  dc.DrawImage(&wide, 900);
  EXPECT_EQ(canvas.Pixel(0, 40), MakeCDColor(0, 255, 0));
  EXPECT_EQ(canvas.Pixel(19, 49), MakeCDColor(0, 255, 0));
  EXPECT_EQ(canvas.Pixel(20, 45), 0u);
  EXPECT_EQ(canvas.Pixel(10, 39), 0u);
  // Unknown and zero ids draw nothing.
  CDRect other = MakeCDRect(0, 30, 30, 60);
  dc.DrawImage(&other, 901);
  dc.DrawImage(&other, 0);
  // CountDiffering takes x before y, unlike MakeCDRect, so this is the same square as the
  // rectangle above: x 30 to 59, y 0 to 29.
  EXPECT_EQ(CountDiffering(canvas.Surface(), 30, 0, 60, 30, 0), 0);
  // The mapping is now tried the other way: with theme 1 the dark id 10001 has to give the blue
  // 11001. Centred in the 30 x 30 square it covers x 37 to 52 and y 7 to 22, which includes (40,
  // 10).
  dc.SetColorTheme(1);
  dc.DrawImage(&other, 10001);
  EXPECT_EQ(canvas.Pixel(40, 10), MakeCDColor(0, 0, 255));
  dc.EndDraw();
}

TEST(BundleImages, NoBundleDrawsNothing) {
  CPluginBundle::SetPath("");
  // Without this, an image with the same id loaded by an earlier test could still be drawn from
  // the cache and the canvas would not stay empty.
  ClearBundleImageCache();
  CCanvas canvas(20, 20, 0);
  MacControlDC dc(nullptr);
  dc.BeginDraw();
  CDRect r = MakeCDRect(0, 0, 20, 20);
  dc.DrawImage(&r, 10001);
  dc.EndDraw();
  EXPECT_EQ(CountDiffering(canvas.Surface(), 0, 0, 20, 20, 0), 0);
}

// The images and cursors the build draws into a bundle.
class GeneratedResources : public ::testing::Test {
 protected:
  std::string Resource(const std::string& name) { return std::string(TARVELLO_UI_TEST_BUNDLE) + "/Contents/Resources/" + name; }
  // Returns a surface the caller must destroy, or nullptr. Cairo reports a failed load through the
  // status of a non-null surface, so the status is checked, and the error surface is released as
  // well.
  cairo_surface_t* Load(const std::string& name) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(Resource(name).c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return nullptr;
    }
    return s;
  }
  // Whether two images differ anywhere.
  bool Differ(cairo_surface_t* a, cairo_surface_t* b) {
    // The sizes are compared first because the loop uses the width and height of a for both
    // images; with a smaller b it would read outside it.
    int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b)) return true;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (SurfacePixel(a, x, y) != SurfacePixel(b, x, y)) return true;
    return false;
  }
};

TEST_F(GeneratedResources, EveryThemePairExistsInBothVariantsOfOneSize) {
  MacControlDC dark(nullptr), light(nullptr);
  // Theme 1 is the light one, so this control context turns each dark id of the list into its
  // light partner.
  light.SetColorTheme(1);
  for (int id : {10001, 10002, 10003, 2007, 2008, 2017, 2018, 601, 602, 203}) {
    int lightId = light.GetThemeImageResourceID(id);
    // An id without a partner would come back unchanged, and the checks below would then compare
    // an image with itself.
    ASSERT_NE(lightId, id) << id;
    cairo_surface_t* d = Load("image" + std::to_string(id) + ".png");
    cairo_surface_t* l = Load("image" + std::to_string(lightId) + ".png");
    ASSERT_NE(d, nullptr) << id;
    ASSERT_NE(l, nullptr) << lightId;
    EXPECT_EQ(cairo_image_surface_get_width(d), cairo_image_surface_get_width(l)) << id;
    EXPECT_EQ(cairo_image_surface_get_height(d), cairo_image_surface_get_height(l)) << id;
    // These two need both files in one size, but their variants are allowed to look the same.
    if (id != 2017 && id != 2018) {
      EXPECT_TRUE(Differ(d, l)) << id;
    }
    cairo_surface_destroy(d);
    cairo_surface_destroy(l);
  }
  // These ids are only required to exist and load. The check does not stop the test, so one run
  // reports all the missing ones, and the null test guards the destroy.
  for (int id : {202, 501, 611, 612, 2004, 2005, 2006, 2014, 2015, 2016, 2101, 2102, 2111, 2112}) {
    cairo_surface_t* s = Load("image" + std::to_string(id) + ".png");
    EXPECT_NE(s, nullptr) << id;
    if (s) cairo_surface_destroy(s);
  }
}

// The split toggles' icons show their split: 2005 (and its disabled 2015)
// the horizontal one, a line across between a pane above and one below;
// 2006 (2016) the vertical one, a line down between panes side by side;
// 2004 (2014) the whole window.
TEST_F(GeneratedResources, TheSplitIconsShowTheirSplit) {
  struct Case {
    int id;
    bool lineAcross, lineDown;
  };
  for (const Case& c : {Case{2004, false, false}, Case{2014, false, false}, Case{2005, true, false},
                        Case{2015, true, false}, Case{2006, false, true}, Case{2016, false, true}}) {
    cairo_surface_t* s = Load("image" + std::to_string(c.id) + ".png");
    ASSERT_NE(s, nullptr) << c.id;
    // Cairo requires a flush before the pixel memory is read directly.
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // Byte 3 of a 4-byte pixel is the alpha on a little-endian machine. Rows are stepped by the
    // stride, which may be larger than width * 4. Faint antialiased edges, up to 100 of 255, do
    // not count as ink.
    auto inked = [&](int x, int y) { return data[y * stride + x * 4 + 3] > 100; };
    // Points on the middle lines, away from the frame and the crossing.
    EXPECT_EQ(inked(6, 10) && inked(14, 10), c.lineAcross) << c.id;
    // Both points on column 10 must be inked to count as a line. They lie on either side of the
    // middle, so the line across at y 10 in 2005 is not taken for a line down.
    EXPECT_EQ(inked(10, 6) && inked(10, 14), c.lineDown) << c.id;
    cairo_surface_destroy(s);
  }
}

// The pan and drag hands are drawn around the middle, where their point is.
TEST_F(GeneratedResources, TheHandCursorsAreCentred) {
  for (int id : {129, 130}) {
    cairo_surface_t* s = Load("cursor" + std::to_string(id) + ".png");
    ASSERT_NE(s, nullptr) << id;
    EXPECT_EQ(cairo_image_surface_get_width(s), 32);
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    auto alpha = [&](int x, int y) { return data[y * stride + x * 4 + 3]; };
    EXPECT_GT(alpha(16, 16), 200) << id;  // the palm
    // Opposite corners have to be fully transparent, so a hand on a filled background would fail
    // here.
    EXPECT_EQ(alpha(0, 0), 0) << id;
    EXPECT_EQ(alpha(31, 31), 0) << id;
    cairo_surface_destroy(s);
  }
}

TEST_F(GeneratedResources, CursorsHaveTheirPointAtTheTopLeft) {
  for (int id : {133, 134, 136, 139, 140}) {
    cairo_surface_t* s = Load("cursor" + std::to_string(id) + ".png");
    ASSERT_NE(s, nullptr) << id;
    EXPECT_EQ(cairo_image_surface_get_width(s), 32);
    // Something is drawn within 3 pixels of the hot spot.
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    // Counts the drawn pixels, of any alpha above 0, in the 3 x 3 corner; one is enough, since the
    // tip's exact shape is left open.
    int opaque = 0;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) opaque += data[y * stride + x * 4 + 3] > 0;
    EXPECT_GT(opaque, 0) << id;
    cairo_surface_destroy(s);
  }
}

// ---------------------------------------------------------------------------
// RTF.

struct Run {
  std::string text;
  CRtfCharFormat format;
};

// Records what the reader sends, in order. The list starts with one empty paragraph so that Text
// always has a back() to add to, and EndParagraph stores the format and opens the next one. So
// paragraphs is always one longer than formats, and formats[i] belongs to paragraphs[i].
class RecordingSink : public CRtfSink {
 public:
  std::vector<std::vector<Run>> paragraphs{{}};
  std::vector<CRtfParagraphFormat> formats;
  void Text(const std::string& utf8, const CRtfCharFormat& format) override {
    paragraphs.back().push_back({utf8, format});
  }
  void EndParagraph(const CRtfParagraphFormat& format) override {
    formats.push_back(format);
    paragraphs.emplace_back();
  }
  std::string Plain(size_t paragraph) {
    std::string s;
    for (const Run& r : paragraphs[paragraph]) s += r.text;
    return s;
  }
};

// The document also carries a font table, a generator note and an info title. Their text must not
// reach the sink, which the exact paragraph texts prove.
TEST(RtfReader, CharacterAndParagraphFormats) {
  const char* doc =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Sans;}}{\\colortbl;\\red200\\green10\\blue20;}"
      "{\\*\\generator Hidden;}{\\info{\\title Hidden}}"
      "\\pard\\qc\\sa120\\b\\fs32 Title\\b0\\par"
      "\\pard\\li300\\fi-150 Plain \\i italic\\i0  \\cf1 red\\cf0  {\\ul under}line\\par}";
  CRtfReader reader;
  RecordingSink sink;
  ASSERT_TRUE(reader.Read(doc, sink));
  ASSERT_EQ(sink.formats.size(), 2u);
  EXPECT_EQ(sink.Plain(0), "Title");
  EXPECT_TRUE(sink.paragraphs[0][0].format.bold);
  EXPECT_EQ(sink.paragraphs[0][0].format.halfPoints, 32);
  EXPECT_EQ(sink.formats[0].align, 1);
  EXPECT_EQ(sink.formats[0].spaceAfter, 120);
  // One space after a control word only ends the word; a second one is text. So the space after
  // "italic" is a run of its own, and the runs are "Plain ", "italic", " ", "red", " ", "under",
  // "line".
  EXPECT_EQ(sink.Plain(1), "Plain italic red underline");
  // Back to 0 because \pard resets the centring of the first paragraph.
  EXPECT_EQ(sink.formats[1].align, 0);
  EXPECT_EQ(sink.formats[1].leftIndent, 300);
  EXPECT_EQ(sink.formats[1].firstIndent, -150);
  const auto& runs = sink.paragraphs[1];
  EXPECT_FALSE(runs[0].format.italic);
  EXPECT_TRUE(runs[1].format.italic);
  EXPECT_EQ(runs[3].text, "red");
  EXPECT_EQ(runs[3].format.color, 1);
  EXPECT_EQ(runs[5].text, "under");
  EXPECT_TRUE(runs[5].format.underline);
  // Nothing switches the underline off by a word; closing the group restores the format from
  // before it.
  EXPECT_FALSE(runs[6].format.underline);
  // The colour table opens with a bare semicolon, which is entry 0, the automatic colour. The red
  // written after it is therefore entry 1, the number that \cf1 uses.
  ASSERT_EQ(reader.GetColors().size(), 2u);
  EXPECT_TRUE(reader.GetColors()[0].automatic);
  EXPECT_EQ(reader.GetColors()[1].red, 200);
}

TEST(RtfReader, CharactersEscapesAndUnicode) {
  struct Case {
    const char* body;
    const char* text;
  };
  for (Case c : {Case{"caf\\'e9", "caf\xC3\xA9"}, Case{"\\'80uro", "\xE2\x82\xAC" "uro"},
                 Case{"\\u8364?x", "\xE2\x82\xACx"}, Case{"\\uc0\\u8364 x", "\xE2\x82\xACx"},
                 Case{"\\uc2\\u8364??x", "\xE2\x82\xACx"}, Case{"a\\{b\\}c\\\\d", "a{b}c\\d"},
                 Case{"\\ldblquote q\\rdblquote  \\emdash", "\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x94"},
                 Case{"tab\\tab end", "tab\tend"}, Case{"line\\line two", "line\ntwo"},
                 Case{"\\unknownword kept", "kept"}, Case{"{\\*\\unknowndest gone}here", "here"}}) {
    std::string doc = std::string("{\\rtf1 ") + c.body + "}";
    CRtfReader reader;
    RecordingSink sink;
    ASSERT_TRUE(reader.Read(doc, sink)) << c.body;
    EXPECT_EQ(sink.Plain(0), c.text) << c.body;
  }
}

TEST(RtfReader, RefusesWhatIsNotRtfAndSurvivesBrokenDocuments) {
  CRtfReader reader;
  RecordingSink sink;
  EXPECT_FALSE(reader.Read("plain text", sink));
  EXPECT_FALSE(reader.Read("", sink));
  // Unclosed and surplus braces, input ending inside an escape, numbers too large for an int, a
  // colour part above 255 and a colour index past the table. Only the return value is checked, so
  // the text recovered from these is left open.
  for (const char* broken : {"{\\rtf1 {{{ unclosed", "{\\rtf1 }}}} extra", "{\\rtf1 \\'4", "{\\rtf1 \\",
                             "{\\rtf1 \\fs99999999999999999 big\\u99999999999 x}",
                             "{\\rtf1 {\\colortbl\\red300;} \\cf7 x}"}) {
    RecordingSink s;
    EXPECT_TRUE(reader.Read(broken, s)) << broken;
  }
}

TEST(RtfReader, FillsATextBufferWithTaggedText) {
  REQUIRE_DISPLAY();
  GtkTextBuffer* buffer = gtk_text_buffer_new(nullptr);
  gtk_text_buffer_set_text(buffer, "keep", -1);
  // A refused document must leave the buffer untouched, which is why it is filled with "keep"
  // beforehand.
  EXPECT_FALSE(LoadRtfIntoTextBuffer("not rtf", buffer));
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* kept = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  EXPECT_STREQ(kept, "keep");
  g_free(kept);
  ASSERT_TRUE(LoadRtfIntoTextBuffer("{\\rtf1 \\b Bold\\b0  rest\\par second\\par}", buffer));
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  // A good document replaces the old text. The \par between the paragraphs becomes a newline, but
  // the last one adds none at the end.
  EXPECT_STREQ(text, "Bold rest\nsecond");
  g_free(text);
  GtkTextIter first;
  gtk_text_buffer_get_start_iter(buffer, &first);
  bool bold = false;
  GSList* tags = gtk_text_iter_get_tags(&first);
  for (GSList* t = tags; t; t = t->next) {
    int weight = 0;
    // A tag has a weight value even when it does not set one, so weight-set tells whether the tag
    // really makes the text bold.
    gboolean set = FALSE;
    g_object_get(t->data, "weight", &weight, "weight-set", &set, nullptr);
    if (set && weight == PANGO_WEIGHT_BOLD) bold = true;
  }
  // The list belongs to the caller, but the tags in it do not, so only the list is freed.
  g_slist_free(tags);
  EXPECT_TRUE(bold);
  g_object_unref(buffer);
}

// The licence agreements the build writes are RTF documents about their
// product.
TEST(RtfReader, TheGeneratedLicenceAgreementReads) {
  std::ifstream in(std::string(TARVELLO_UI_TEST_BUNDLE) + "/Contents/Resources/ZPlicense.rtf");
  ASSERT_TRUE(in);
  std::stringstream s;
  s << in.rdbuf();
  CRtfReader reader;
  RecordingSink sink;
  ASSERT_TRUE(reader.Read(s.str(), sink));
  EXPECT_EQ(sink.Plain(0), "Zephyra Plug-in");
  EXPECT_GT(sink.formats.size(), 10u);
}

// ---------------------------------------------------------------------------
// The rich-text control.

TEST(RichEdit, ShowsTheDocumentNamedBeforeTheDialogWasBuilt) {
  REQUIRE_DISPLAY();
  // The path has to be set before ShowResource names a file relative to the bundle. It is shared
  // by the whole process, so it is cleared again at the end.
  CPluginBundle::SetPath(TARVELLO_UI_TEST_BUNDLE);
  CTestDialog dialog;
  CRichEdit* edit = nullptr;
  dialog.declare = [&](CTestDialog* d) {
    edit = static_cast<CRichEdit*>(d->AddElementSafe(new CRichEdit(d, UI_TEXT(""))));
    edit->ShowResource("ZPlicense.rtf");
    // The text is still empty while the dialog is being declared; the name must be kept and the
    // document loaded by the time the dialog runs.
    EXPECT_EQ(edit->GetShownText(), "");
    CDRect r = MakeCDRect(10, 10, 210, 260);
    edit->SetRect(&r);
  };
  RunModal(&dialog, [&] {
    EXPECT_NE(edit->GetShownText().find("End-User Licence Agreement"), std::string::npos);
    EXPECT_FALSE(edit->IsCustomDrawControl());
    // A missing document leaves the text as it was.
    edit->ShowResource("missing.rtf");
    EXPECT_NE(edit->GetShownText().find("End-User Licence Agreement"), std::string::npos);
    // Resized, the view follows.
    CDRect r = MakeCDRect(10, 10, 110, 160);
    edit->SetRect(&r);
    // GTK assigns the new size in a later pass of the main loop, so the test waits for it. The
    // rectangle gives 160 - 10 = 150 wide and 110 - 10 = 100 high. The size is read again
    // afterwards so that a wait that ends without it fails with the actual numbers.
    RunUntil([&] {
      GtkAllocation a;
      gtk_widget_get_allocation(GTK_WIDGET(edit->GetControlHandle()), &a);
      return a.width == 150 && a.height == 100;
    });
    GtkAllocation a;
    gtk_widget_get_allocation(GTK_WIDGET(edit->GetControlHandle()), &a);
    EXPECT_EQ(a.width, 150);
    EXPECT_EQ(a.height, 100);
    dialog.CloseDialog(1);
  });
  CPluginBundle::SetPath("");
}

}  // namespace
