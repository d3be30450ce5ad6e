/*
 * Fills the GTK text view inside the control's scrolled window from an RTF resource. The stored
 * resource name links the two ways in: ShowResource loads at once when the view exists, and
 * otherwise CreatePlatformControl calls it again after making the view.
 */
#include "ui/RichEdit.h"

#include <gtk/gtk.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ui/BundleResources.h"
#include "ui/RtfReader.h"

TARVELLO_NS_BEGIN

namespace {

GtkTextView* TextViewOf(void* handle) {
  if (!handle || !GTK_IS_SCROLLED_WINDOW(handle)) return nullptr;
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(handle));
  return child && GTK_IS_TEXT_VIEW(child) ? GTK_TEXT_VIEW(child) : nullptr;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  // An empty file counts as read and gives an empty string, which LoadRtfIntoTextBuffer then
  // refuses for lack of an RTF signature.
  if (in.bad()) return false;
  out = s.str();
  return true;
}

}  // namespace

CRichEdit::CRichEdit(CGenericControl* parent, const UIChar* text) : CGenericControl(parent, text) {}

CRichEdit::~CRichEdit() = default;

void CRichEdit::CreatePlatformControl() {
  // Taken before the base call, so that the document is loaded only by the call that makes the
  // view.
  bool hadView = IsControlCreated();
  CGenericControl::CreatePlatformControl();
  if (!hadView && IsControlCreated() && !m_resourceName.empty()) ShowResource(m_resourceName.c_str());
}

void CRichEdit::ShowResource(const char* name) {
  // Stored before the view is checked, since a later CreatePlatformControl needs it. That call
  // passes this string's own characters, which std::string assignment allows.
  m_resourceName = name ? name : "";
  GtkTextView* view = TextViewOf(GetControlHandle());
  if (!view || m_resourceName.empty()) return;
  std::string path = CPluginBundle::GetResourcePath(m_resourceName.c_str());
  if (path.empty()) return;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) path += "/TXT.rtf";
  std::string document;
  if (!ReadWholeFile(path, document)) return;
  LoadRtfIntoTextBuffer(document, gtk_text_view_get_buffer(view));
}

void CRichEdit::SetRect(CDRect* rect) {
  CGenericControl::SetRect(rect);
  if (IsFrozen() || !IsControlCreated()) return;
  // The text view follows the scroll view's width (lines wrap there).
  if (GtkTextView* view = TextViewOf(GetControlHandle()); view && CanShow()) gtk_widget_queue_resize(GTK_WIDGET(view));
}

std::string CRichEdit::GetShownText() {
  GtkTextView* view = TextViewOf(GetControlHandle());
  if (!view) return std::string();
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  std::string out(text ? text : "");
  g_free(text);
  return out;
}

TARVELLO_NS_END
