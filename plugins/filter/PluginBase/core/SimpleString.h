// CSimpleString: a growable, NUL-terminated wide-text buffer that list
// drop-downs, preview tabs and the About dialog fill and hand to drawing code.
// AppendInt: the framework's integer-to-text helper.
#pragma once

#include <cstdio>
#include <string>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class CSimpleString {
 public:
  CSimpleString();
  explicit CSimpleString(const wchar_t* text);
  CSimpleString(const CSimpleString& other);
  CSimpleString& operator=(const CSimpleString& other);
  virtual ~CSimpleString();

  // Allocates the first buffer (128 characters, all zero) when there is none.
  void Init();
  // The buffer (allocated first when needed); callers may write into it up
  // to GetCapacity() characters.
  wchar_t* GetBuffer();
  int GetCapacity() const { return m_Capacity; }
  // Empties the text; the capacity stays.
  void Clear();
  bool IsEmpty() const;
  int GetLength() const;
  // Releases the buffer.
  void Free();
  // Grows the capacity to at least size characters: 128, then +1024 steps.
  void Reallocate(int size);
  // Replaces the text (null: empty).
  void Copy(const wchar_t* text);
  // Appends a text (null or empty: nothing).
  void Append(const wchar_t* text);
  void AppendNumber(int value);

 private:
  wchar_t* m_Buffer;
  int m_Capacity;
};

// Appends value in decimal, zero-padded to at least width digits when width
// is not 0 ("%0*d"), else as "%d".
template <class String>
void AppendInt(String& out, int value, int width = 0) {
  char digits[32];
  if (width != 0)
    std::snprintf(digits, sizeof digits, "%0*d", width, value);
  else
    std::snprintf(digits, sizeof digits, "%d", value);
  for (const char* p = digits; *p; ++p) out += static_cast<typename String::value_type>(*p);
}

TARVELLO_NS_END
