// The text box and its platform part: the field is a GtkEntry made by the
// control base (its key presses and releases reach the proxy from there).
#include "ui/TextBox.h"

#include <gtk/gtk.h>

#include <algorithm>

TARVELLO_NS_BEGIN

CTextBox::CTextBox(CGenericControl* parent, const UIChar* text)
    : CGenericControl(parent, text), m_buffer(nullptr), m_bufferSize(0) {}

CTextBox::~CTextBox() = default;

void CTextBox::SetFocus() {
  CGenericControl::SetFocus();
  if (m_controlHandle && GTK_IS_ENTRY(m_controlHandle)) gtk_widget_grab_focus(GTK_WIDGET(m_controlHandle));
}

void CTextBox::GetControlText(UIString& text) {
  if (!m_controlHandle || !GTK_IS_ENTRY(m_controlHandle)) return;
  text = UITextFromUTF8(gtk_entry_get_text(GTK_ENTRY(m_controlHandle)));
}

void CTextBox::GetControlText(UIChar* buffer, int count) {
  if (!buffer || count < 0) return;
  UIString text = m_text;
  GetControlText(text);
  size_t n = std::min(text.size(), static_cast<size_t>(count));
  std::copy(text.begin(), text.begin() + static_cast<long>(n), buffer);
  buffer[n] = 0;
}

void CTextBox::SetBuffer(UIChar* buffer, int size) {
  m_buffer = buffer;
  m_bufferSize = buffer ? std::max(0, size) : 0;
}

void CTextBox::ReadControl() {
  if (m_bufferSize != 0 && m_buffer) GetControlText(m_buffer, m_bufferSize - 1);
}

TARVELLO_NS_END
